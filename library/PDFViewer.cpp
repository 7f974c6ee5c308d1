/*
 * Keeps a list that pairs the package PDFs of the local folder with those of the server, parses
 * page lists, and runs the window that shows a package's datasheet. Sync entries are matched by
 * name with a to z case folded; local times come from a folder scan and server times from a
 * listing, and comparing the two gives the counts of files to fetch and to send. The window shows
 * a working copy in the PDF folder, collects clicked or centred pages into the page field, and on
 * save writes those pages over the package's PDF before recording its name in the package table.
 * Server work goes through RunOnPackServer with a log file in the PDF folder.
 */
#include "PDFViewer.h"

#include "GlobalData.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PackServer.h"
#include "PdfPages.h"
#include "StartUpWindows.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <stdexcept>

TPDFViewForm *PDFViewForm = nullptr;
TPdfSyncArray PdfSyncList;
const QString PdfTempIn = QStringLiteral("aaTempFileIn.pdf");
const QString PdfTempOut = QStringLiteral("aaTempFileOut.pdf");

namespace {

// Passed to RunOnPackServer by every server call here, and listed as a whole by
// PackServerDownload.
const QString PdfFolderOnServer = QStringLiteral("PackPDFs");

} // namespace

// ---- Synchronisation lists -------------------------------------------------

bool IsPackagePdfName(const QString &name) {
  // A name with a folder separator or a control character is refused, so a name joined to the
  // folder path names a file directly in it; "x.pdf" passes, ".pdf" alone fails the length test,
  // and the two working copies fail in any case.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') ||
      std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32; }))
    return false;
  if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || name.size() <= 4)
    return false;
  return name.compare(PdfTempIn, Qt::CaseInsensitive) != 0 &&
         name.compare(PdfTempOut, Qt::CaseInsensitive) != 0;
}

int32_t SyncFind(TPdfSyncArray &list, const QString &fileName) {
  // A linear walk over upper-cased names; when nothing matches, the name is appended with no
  // server name and invalid dates, so the list grows and the index returned is its last.
  const QString key = UpperCaseAscii(fileName);
  for (size_t i = 0; i < list.size(); ++i)
    if (UpperCaseAscii(list[i].FileName) == key)
      return int32_t(i);
  list.push_back({fileName, QString(), QDateTime(), QDateTime()});
  return int32_t(list.size() - 1);
}

namespace {

// SyncFind for a whole folder or listing: thousands of datasheets would make
// a walk of the list for every name too slow.
class TSyncIndex {
public:
  // Indexes the list as it stands; were two entries to differ only in case, the later one is the
  // one Find returns.
  explicit TSyncIndex(TPdfSyncArray &list) : list_(list) {
    for (size_t i = 0; i < list.size(); ++i)
      index_.insert(UpperCaseAscii(list[i].FileName), i);
  }
  // The entry is valid until the next call.
  TPdfSyncRec &Find(const QString &fileName) {
    const QString key = UpperCaseAscii(fileName);
    if (const auto it = index_.constFind(key); it != index_.cend())
      return list_[*it];
    // push_back may move every element, which is why the returned reference lasts only until the
    // next call; the new key maps to the new last position.
    list_.push_back({fileName, QString(), QDateTime(), QDateTime()});
    index_.insert(key, list_.size() - 1);
    return list_.back();
  }

private:
  TPdfSyncArray &list_;
  QHash<QString, size_t> index_;
};

} // namespace

void AddLocalPdfs(TPdfSyncArray &list, const QString &folder) {
  // With no folder set there is nothing to scan, and the list is left as it was.
  if (folder.isEmpty())
    return;
  TSyncIndex index(list);
  for (const QString &path : ListFiles(AddBackslash(folder) + QStringLiteral("*.pdf"))) {
    const QFileInfo info(path);
    // Times are stored as UTC so they compare with server times as instants; names that are no
    // package PDF, such as the working copies, are skipped.
    if (IsPackagePdfName(info.fileName()))
      index.Find(info.fileName()).LocalDate = info.lastModified().toUTC();
  }
}

void MergeServerPdfs(TPdfSyncArray &list, const QList<TRemoteFile> &files) {
  TSyncIndex index(list);
  for (const TRemoteFile &file : files) {
    // An invalid time would read as missing on the server, so such a file is left out rather than
    // merged.
    if (!IsPackagePdfName(file.Name) || !file.Modified.isValid())
      continue;
    TPdfSyncRec &rec = index.Find(file.Name);
    // ServerName takes the server's spelling while FileName keeps the local one when the entry
    // already existed, so a download writes over the local file as it is spelled here.
    rec.ServerName = file.Name;
    rec.ServerDate = file.Modified.toUTC();
  }
}

bool IsToFetch(const TPdfSyncRec &rec) {
  return IsNewerFileDate(rec.ServerDate, rec.LocalDate);
}

bool IsToSend(const TPdfSyncRec &rec) {
  return IsNewerFileDate(rec.LocalDate, rec.ServerDate);
}

void CountSync(const TPdfSyncArray &list, int32_t &toServer, int32_t &fromServer) {
  // Both counts start at zero and each of the two tests adds to its own count, so one entry may
  // add to either, both or neither.
  toServer = fromServer = 0;
  for (const TPdfSyncRec &rec : list) {
    if (IsToFetch(rec))
      ++fromServer;
    if (IsToSend(rec))
      ++toServer;
  }
}

// ---- Page lists --------------------------------------------------------------

namespace {

QStringList PageFields(const QString &pages) {
  // Any run of blanks, tabs, newlines and commas separates fields and empty fields are dropped, so
  // "3,, 5" gives "3" and "5".
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  return pages.split(separators, Qt::SkipEmptyParts);
}

} // namespace

QString AddPageNumber(const QString &pages, int page) {
  QStringList fields = PageFields(pages);
  // Example: "3 5" with page 5 returns "3, 5" and with page 7 "3, 5, 7"; separators are rewritten
  // as ", " either way, and fields that are not numbers are kept as they were.
  for (const QString &field : fields)
    if (IsIntStr(field) && TrimBlanks(field).toInt() == page)
      return fields.join(QStringLiteral(", "));
  fields << QString::number(page);
  return fields.join(QStringLiteral(", "));
}

QList<int> PageNumbers(const QString &pages) {
  QList<int> numbers;
  for (const QString &field : PageFields(pages)) {
    // Page 0 and negatives fail like text, so "2, 0" raises naming "0"; an empty field gives an
    // empty list, the case the field's placeholder shows as "All Pages".
    if (!IsIntStr(field) || field.toInt() < 1)
      throw std::invalid_argument(("Not a Page Number: " + field).toStdString());
    numbers << field.toInt();
  }
  return numbers;
}

// ---- The window ----------------------------------------------------------------

TPDFViewForm::TPDFViewForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  // Builds the widgets in code: the view shows all pages in one column, each fitted to the width,
  // and its viewport passes mouse presses to eventFilter so a click adds the page under it.
  SetUpStartUpWindow(this, "PDFViewForm", QStringLiteral("Package PDF Editor"), "PDFView");
  PDFViewForm = this;

  Label1 = new QLabel(QStringLiteral("PDF Doc For:  "), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  PackNameLbl = new QLabel(this);
  PackNameLbl->setObjectName(QStringLiteral("PackNameLbl"));
  PackPDFDoc = new QPdfDocument(this);
  PackPDFDoc->setObjectName(QStringLiteral("PackPDFDoc"));
  PackPDFView = new QPdfView(this);
  PackPDFView->setObjectName(QStringLiteral("PackPDFView"));
  PackPDFView->setPageMode(QPdfView::PageMode::MultiPage);
  PackPDFView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  PackPDFView->viewport()->setCursor(Qt::OpenHandCursor);
  PackPDFView->viewport()->installEventFilter(this);
  QPalette grey = PackPDFView->palette();
  grey.setColor(QPalette::Dark, Qt::gray);
  PackPDFView->setPalette(grey);
  SelectedPagesLbl = new QLabel(QStringLiteral("Selected  Pages"), this);
  PageSelectedEdit = new QLineEdit(this);
  PageSelectedEdit->setObjectName(QStringLiteral("PageSelectedEdit"));
  PageSelectedEdit->setPlaceholderText(QStringLiteral("All Pages"));
  PageSelectBtn = new QPushButton(QStringLiteral("Select"), this);
  PageSelectBtn->setObjectName(QStringLiteral("PageSelectBtn"));
  SavePDFBtn = new QPushButton(QStringLiteral("Save Pages"), this);
  SavePDFBtn->setObjectName(QStringLiteral("SavePDFBtn"));
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));

  auto *top = new QHBoxLayout;
  top->addWidget(Label1);
  top->addWidget(PackNameLbl, 1);
  auto *pages = new QVBoxLayout;
  // Zero spacing keeps the caption tight above the page field; the buttons sit at the bottom so
  // they line up with the field rather than its caption.
  pages->setSpacing(0);
  pages->addWidget(SelectedPagesLbl);
  pages->addWidget(PageSelectedEdit);
  auto *bottom = new QHBoxLayout;
  bottom->addLayout(pages, 1);
  bottom->addWidget(PageSelectBtn, 0, Qt::AlignBottom);
  bottom->addWidget(SavePDFBtn, 0, Qt::AlignBottom);
  bottom->addWidget(CloseBtn, 0, Qt::AlignBottom);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(PackPDFView, 1);
  all->addLayout(bottom);

  // Each button handler is passed to ShowingErrors, as are clicks in eventFilter, since the
  // handlers can raise EInOutError or EFOpenError.
  connect(PageSelectBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { PageSelectBtnClick(); }); });
  connect(SavePDFBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { SavePDFBtnClick(); }); });
  connect(CloseBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { CloseBtnClick(); }); });

  // The folder is set only through this hook, so packPdfDir_ stays empty until it fires, and
  // PackPDFLoad refuses to run before then.
  hooks_.Bind(FoundationHooks.SetPackPdfDir,
              [this](const QString &folder) { StorePackPdfDir(folder); });
}

TPDFViewForm::~TPDFViewForm() {
  // Clears the global only while it still names this window.
  if (PDFViewForm == this)
    PDFViewForm = nullptr;
}

void TPDFViewForm::StorePackPdfDir(const QString &folder) {
  const QString path = MapStoredPath(folder);
  // An existing folder is used as it is; otherwise one level is made, and a failure raises with
  // packPdfDir_ left unchanged.
  if (!QFileInfo(path).isDir() && !QDir().mkdir(RemoveBackslash(path)))
    throw EInOutError(("Cannot create the folder " + path).toStdString());
  // A folder made just now is the folder from now on, not only after a restart.
  packPdfDir_ = AddBackslash(path);
}

void TPDFViewForm::ViewerOff() {
  // The view lets go of the document before it is closed, so the working copy is no longer open
  // when it is overwritten or the window closes.
  PackPDFView->setDocument(nullptr);
  PackPDFDoc->close();
}

void TPDFViewForm::ViewerOn(const QString &pages) {
  const QString shown = packPdfDir_ + PdfTempIn;
  // Any load error raises EFOpenError, leaving the view without a document as ViewerOff left it.
  if (PackPDFDoc->load(shown) != QPdfDocument::Error::None)
    throw EFOpenError(("PDF File Not Readable: " + shown).toStdString());
  PackPDFView->setDocument(PackPDFDoc);
  PageSelectedEdit->setText(pages);
}

void TPDFViewForm::PackPDFLoad(const QString &fileName, const QString &packName) {
  // Refuses before anything changes when no folder has been set.
  if (packPdfDir_.isEmpty())
    throw EInOutError("No Package PDF Folder Set (Default Directories)");
  PageSelectedEdit->clear();
  PackNameLbl->setText(packName);
  ViewerOff();
  // The source is copied over the working copy only after ViewerOff has released it, and the copy,
  // not the source, is what is shown.
  CopyFileStream(fileName, packPdfDir_ + PdfTempIn);
  ViewerOn(QString());
}

void TPDFViewForm::PageNumberAdd(int page) {
  PageSelectedEdit->setText(AddPageNumber(PageSelectedEdit->text(), page));
}

int TPDFViewForm::PageAt(const QPoint &viewportPoint) const {
  // Nothing can be hit unless the view shows this window's document and that document has finished
  // loading.
  if (PackPDFView->document() != PackPDFDoc || PackPDFDoc->status() != QPdfDocument::Status::Ready)
    return 0;
  // The view's own layout: pages one below the other, each as wide as the
  // zoom makes it, centred, with the margins around and the spacing between.
  const QMargins margins = PackPDFView->documentMargins();
  const int viewportWidth = PackPDFView->viewport()->width();
  // Converts PDF points (1/72 inch) to pixels at the screen's logical resolution, taking 96 dpi
  // when there is no screen.
  const qreal resolution = QGuiApplication::primaryScreen()
                               ? QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0
                               : 96.0 / 72.0;
  // Adding the scroll offsets turns a viewport point into a point in the whole column of pages.
  const QPoint point = viewportPoint + QPoint(PackPDFView->horizontalScrollBar()->value(),
                                              PackPDFView->verticalScrollBar()->value());
  int y = margins.top();
  for (int page = 0; page < PackPDFDoc->pageCount(); ++page) {
    // Example: a 612 by 792 point page at 96 dpi is 816 by 1056 pixels; fitted to an 800 pixel
    // viewport with 6 pixel margins it scales by 788/816 to 788 by 1020.
    QSize size = (PackPDFDoc->pagePointSize(page) * resolution).toSize();
    if (PackPDFView->zoomMode() == QPdfView::ZoomMode::FitToWidth && size.width() > 0)
      size *= qreal(viewportWidth - margins.left() - margins.right()) / qreal(size.width());
    else if (PackPDFView->zoomMode() == QPdfView::ZoomMode::Custom)
      size = (PackPDFDoc->pagePointSize(page) * resolution * PackPDFView->zoomFactor()).toSize();
    // Only the height is tested, half-open, so a click beside a page still counts and the row just
    // below a page falls into the spacing or the next page.
    if (point.y() >= y && point.y() < y + size.height())
      return page + 1;
    y += size.height() + PackPDFView->pageSpacing();
  }
  return 0;
}

int TPDFViewForm::CurrentPage() const {
  const QRect area = PackPDFView->viewport()->rect();
  int page = PageAt(area.center());
  if (page == 0) // the gap between two pages
    page = PageAt(area.center() + QPoint(0, PackPDFView->pageSpacing() + 1));
  return page;
}

bool TPDFViewForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == PackPDFView->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Only left presses add pages, and the event is still passed on, so the view handles the press
    // as well.
    if (mouse->button() == Qt::LeftButton)
      ShowingErrors([this, mouse] {
        if (const int page = PageAt(mouse->position().toPoint()))
          PageNumberAdd(page);
      });
  }
  return QWidget::eventFilter(watched, event);
}

void TPDFViewForm::PageSelectBtnClick() {
  // Zero means no page is in the middle, and nothing is added.
  if (const int page = CurrentPage())
    PageNumberAdd(page);
}

void TPDFViewForm::CloseBtnClick() {
  close();
}

void TPDFViewForm::closeEvent(QCloseEvent *event) {
  // Releases the working copy on close; showing a PDF again goes through PackPDFLoad.
  ViewerOff();
  QWidget::closeEvent(event);
}

void TPDFViewForm::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  PackPDFView->viewport()->update();
}

void TPDFViewForm::SavePDFBtnClick() {
  const QString name = PackNameLbl->text();
  // The label names the package; an empty label or "UNASSIGNED" leaves nothing to save under.
  if (name.isEmpty() || name == QLatin1String("UNASSIGNED")) {
    ShowMessage(QStringLiteral("Select Package for Saving."));
    return;
  }
  // The file name comes from the package name through MakeSafeFileName, and the same name is what
  // the package row records.
  const QString fileName = MakeSafeFileName(name) + QStringLiteral(".pdf");
  const QString target = packPdfDir_ + fileName;
  // Declining the overwrite leaves everything as it was.
  if (QFileInfo::exists(target) &&
      MessageDlg(QStringLiteral("Overwrite Existing File: ") + fileName,
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return;
  if (!PVData)
    throw EInOutError("The package library is not open");
  // The library must be open and the package must be found by primary key before anything is
  // written.
  PVData->RequirePK();
  TDataTable *packs = PVData->PackTable;
  packs->SetIndexName(QStringLiteral("PrimaryKey"));
  if (!packs->FindKey({name})) {
    ShowMessage(QStringLiteral("Package Name not Found: ") + name);
    return;
  }
  const QString pageText = PageSelectedEdit->text();
  QList<int> pages;
  try {
    // The page list is parsed before any writing, so a bad field stops with its message and no
    // file changes.
    pages = PageNumbers(pageText);
  } catch (const std::invalid_argument &e) {
    ShowMessage(QString::fromUtf8(e.what()));
    return;
  }

  // The pages are written whole over the package's PDF or not at all (the
  // window shows its own copy), and its row names the file only once the
  // file is in place.
  WritePdfPages(packPdfDir_ + PdfTempIn, target, pages);

  // The row is looked up again after the write; if it is gone, the message is shown and the
  // written file stays without the row naming it.
  if (!packs->FindKey({name})) {
    ShowMessage(QStringLiteral("Package Name not Found: ") + name);
    return;
  }
  packs->Edit();
  packs->FieldByName(QStringLiteral("PackPDF")).SetAsString(fileName);
  packs->Post();
  // Set once the row has been posted.
  PVData->PackDataChanged = true;
}

// ---- The server ------------------------------------------------------------------

bool TPDFViewForm::FtpGetListing(TPdfSyncArray &list, const QString &folder) {
  // Entries come straight from the listing: the name in both name fields, no local time and the
  // server time as listed, so each entry reads as being only on the server.
  list.clear();
  return RunOnPackServer(packPdfDir_ + QStringLiteral("LogGetList.txt"), PdfFolderOnServer,
                         [&](TNetClient &client) {
                           for (const TRemoteFile &file : client.List(folder))
                             list.push_back({file.Name, file.Name, QDateTime(), file.Modified});
                         });
}

bool TPDFViewForm::GetSyncArray(TPdfSyncArray &list, const QString &folder, int32_t &toServer,
                                int32_t &fromServer, QStringList *failures) {
  // The list and counts are reset first, so a failed listing leaves only the local PDFs and counts
  // taken from them alone.
  list.clear();
  toServer = fromServer = 0;
  AddLocalPdfs(list, packPdfDir_);
  const QString log = packPdfDir_ + QStringLiteral("LogGetList.txt");
  // The old log is removed so that it holds only this run.
  QFile::remove(log); // removal: pdf-sync-log
  const bool listed = RunOnPackServer(
      log, PdfFolderOnServer, [&](TNetClient &client) { MergeServerPdfs(list, client.List(folder)); },
      failures);
  // Counting runs whether or not the listing completed.
  CountSync(list, toServer, fromServer);
  return listed;
}

void TPDFViewForm::PackServerDownload() {
  // Returns without a message when no folder is set or the path is not a folder.
  if (packPdfDir_.isEmpty() || !QFileInfo(packPdfDir_).isDir())
    return;
  TWaitNote wait;
  wait.Show(QStringLiteral("Synchronizing Package PDF Files with the ") + PackServiceName +
            QStringLiteral(" Site."));
  // The shared list is rebuilt from scratch on every download, local files first.
  PdfSyncList.clear();
  AddLocalPdfs(PdfSyncList, packPdfDir_);
  RunOnPackServer(packPdfDir_ + QStringLiteral("LogPackDown.txt"), PdfFolderOnServer,
                  [this, &wait](TNetClient &client) {
                    MergeServerPdfs(PdfSyncList, client.List(PdfFolderOnServer));
                    int32_t toServer = 0, total = 0;
                    // Only the fetch count is used, as the total shown in the progress note; the
                    // send count is discarded.
                    CountSync(PdfSyncList, toServer, total);
                    int number = 0;
                    for (const TPdfSyncRec &rec : PdfSyncList) {
                      if (!IsToFetch(rec))
                        continue;
                      wait.Show(QStringLiteral("Writing File ") + QString::number(++number) +
                                QStringLiteral(" of ") + QString::number(total) +
                                QStringLiteral(" to Local Dir.  ") + packPdfDir_ + rec.FileName);
                      // Each file is written under its FileName, the local spelling when one
                      // exists, so a newer server copy replaces the local file in place.
                      client.Download(PdfFolderOnServer, rec.ServerName,
                                      packPdfDir_ + rec.FileName);
                    }
                  });
}
