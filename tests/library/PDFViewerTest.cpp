// The package PDF window: page lists, saving pages as a package's PDF, and
// keeping the PDF folder in step with the package-data server.
#include "PDFViewer.h"
#include "QuestionGestures.h"

#include "FullDisk.h"
#include "GlobalData.h"
#include "LoopbackServers.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "PdfPages.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstring>
#include <gtest/gtest.h>
#include <utime.h>

namespace {

// Page i is 100 + 10 i points wide, so the order of pages can be read back.
void MakePdf(const QString &path, int pages) {
  QPdfWriter writer(path);
  // The first page is sized before the QPainter begins on the writer, so page 1 gets 100 + 10 =
  // 110 points; a four-page file comes out 110, 120, 130 and 140 points wide.
  writer.setPageSize(QPageSize(QSizeF(110, 200), QPageSize::Point));
  QPainter painter(&writer);
  for (int i = 1; i <= pages; ++i) {
    if (i > 1) {
      // Each later size is set before newPage(), which opens the new page at that size. Page 3,
      // for example, gets 100 + 30 = 130 points.
      writer.setPageSize(QPageSize(QSizeF(100 + 10 * i, 200), QPageSize::Point));
      writer.newPage();
    }
    painter.drawText(QPointF(20, 40), QStringLiteral("Page %1").arg(i));
  }
}

// The widths of the pages of a PDF file, in points.
QList<int> PageWidths(const QString &path) {
  QPdfDocument doc;
  // A file that does not load gives the single width -1. No expected list holds -1, so the
  // comparison fails instead of the test reading an empty document.
  if (doc.load(path) != QPdfDocument::Error::None)
    return {-1};
  QList<int> widths;
  for (int i = 0; i < doc.pageCount(); ++i)
    widths << qRound(doc.pagePointSize(i).width());
  return widths;
}

void SetTime(const QString &path, const QDateTime &utc) {
  struct utimbuf times;
  // Access and modification times are both set to the given instant in whole seconds, so any
  // sub-second part of utc is dropped.
  times.actime = times.modtime = time_t(utc.toSecsSinceEpoch());
  // ASSERT_EQ in a void helper returns only from SetTime; the calling test goes on, with the
  // failure recorded.
  ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST(PDFViewer, AddPageNumberKeepsEachPageOnceInTheOrderChosen) {
  const struct {
    const char *list;
    int page;
    const char *result;
  } cases[] = {
      {"", 3, "3"}, {"3", 1, "3, 1"}, {"3, 1", 3, "3, 1"}, {"3 1,5", 7, "3, 1, 5, 7"},
      {"12", 1, "12, 1"}, {" 2 ,, 4 ", 4, "2, 4"},
  };
  // Spaces and commas both separate numbers, and the result is joined with ", ". For example, "3
  // 1,5" + 7 gives "3, 1, 5, 7". Empty items are dropped, so " 2 ,, 4 " + 4 gives "2, 4", because
  // 4 is already listed.
  for (const auto &c : cases)
    EXPECT_EQ(AddPageNumber(c.list, c.page), c.result) << c.list << " + " << c.page;
  EXPECT_EQ(PageNumbers("3, 1"), (QList<int>{3, 1}));
  EXPECT_EQ(PageNumbers(""), QList<int>{});
  // Both a word and zero are refused with std::invalid_argument. An empty list yields no pages
  // rather than an error.
  EXPECT_THROW(PageNumbers("3, x"), std::invalid_argument);
  EXPECT_THROW(PageNumbers("0"), std::invalid_argument);
}

TEST(PDFViewer, OnlyPlainPdfNamesAreCountedAndCaseMakesNoSecondEntry) {
  for (const char *good : {"SOIC8.pdf", "a b.PDF", "x.Pdf"})
    EXPECT_TRUE(IsPackagePdfName(good)) << good;
  // The rejected names are the two temp-file names in any case, names with a path or separator, a
  // bare extension, another extension, and a name holding a newline.
  for (const char *bad : {"aaTempFileIn.pdf", "AATEMPFILEOUT.PDF", "../x.pdf", "a/b.pdf",
                          "a\\b.pdf", ".pdf", "x.txt", "LogGetList.txt", "x\n.pdf"})
    EXPECT_FALSE(IsPackagePdfName(bad)) << bad;
  // SyncFind matches names without regard to case and appends a missing name. Both spellings of
  // SOIC8 give index 0, QFP gives index 1, and the new entry has no local date yet.
  TPdfSyncArray list;
  EXPECT_EQ(SyncFind(list, "Soic8.pdf"), 0);
  EXPECT_EQ(SyncFind(list, "SOIC8.PDF"), 0);
  EXPECT_EQ(SyncFind(list, "QFP.pdf"), 1);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[1].LocalDate.isValid());
}

// Files within 3 seconds count neither way; a file on one side only counts
// towards that side.
// A missing folder is made and taken at once: the next load of a package
// PDF must not ask for a folder until the next start.
TEST(PDFViewer, AFolderCreatedByTheSetterIsTheFolderAtOnce) {
  TestSupport::TempHome home;
  TPDFViewForm form;
  // Both a missing and an existing folder must end up as a directory and be read back at once as
  // PackPdfDir.
  for (const char *name : {"NewPDFs", "Existing"}) {
    SCOPED_TRACE(name);
    const QString folder = home.File(QString::fromLatin1(name));
    if (QLatin1String(name) == QLatin1String("Existing"))
      QDir().mkpath(folder);
    form.StorePackPdfDir(AddBackslash(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(form.PackPdfDir(), AddBackslash(folder));
  }
}

TEST(PDFViewer, TheThreeSecondRule) {
  // The instant is a fixed UTC time, so every case is independent of the machine's zone.
  const QDateTime t(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);
  const struct {
    const char *what;
    QDateTime local, server;
    bool fetch, send;
  } cases[] = {
      {"same", t, t, false, false},
      {"server 3 s later", t, t.addSecs(3), false, false},
      {"server 4 s later", t, t.addSecs(4), true, false},
      {"local 3 s later", t.addSecs(3), t, false, false},
      {"local 4 s later", t.addSecs(4), t, false, true},
      {"server only", QDateTime(), t, true, false},
      {"local only", t, QDateTime(), false, true},
      {"same instant, other zone", t.toTimeZone(QTimeZone("Europe/Berlin")), t, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Only the two dates vary. Three seconds apart counts neither way, four seconds counts toward
    // the later side, and an invalid date counts as that side being absent. The Berlin case shows
    // that instants are compared, not wall-clock times.
    const TPdfSyncRec rec{"a.pdf", "a.pdf", c.local, c.server};
    EXPECT_EQ(IsToFetch(rec), c.fetch);
    EXPECT_EQ(IsToSend(rec), c.send);
  }
}

class PDFSyncTest : public ::testing::Test {
protected:
  // Both PackPDFs folders exist before the form is told its folder. The wait form is made so the
  // tests can check that it is hidden after each transfer.
  void SetUp() override {
    QDir().mkpath(home.File("PackPDFs"));
    QDir().mkpath(server.filePath("PackPDFs"));
    form = std::make_unique<TPDFViewForm>();
    form->StorePackPdfDir(home.File("PackPDFs"));
    wait = std::make_unique<TWaitForm>();
  }

  // cutAfter is passed on to the loopback server, and the cut-transfer test gives 1000. The FTP
  // globals are pointed at that server so the form's sync reaches it.
  void Serve(int cutAfter = -1) {
    ASSERT_TRUE(ftp.Start(server.path(), cutAfter)) << ftp.Output().toStdString();
    FTPServer = ftp.Url();
    FTPUser = ftp.User;
    FTPPassword = ftp.Password;
  }
  QString Local(const QString &name) const { return home.File("PackPDFs/" + name); }
  QString Remote(const QString &name) const { return server.filePath("PackPDFs/" + name); }

  TestSupport::TempHome home;
  QTemporaryDir server;
  TestSupport::TLoopbackFtp ftp;
  std::unique_ptr<TPDFViewForm> form;
  std::unique_ptr<TWaitForm> wait;
  TMessageRecorder messages;
  const QDateTime t = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);
};

TEST_F(PDFSyncTest, ListsBothSidesAndFetchesWhatIsNewerOnTheServer) {
  TestSupport::WriteAll(Remote("Newer.pdf"), "server copy");
  TestSupport::WriteAll(Local("Newer.pdf"), "old local copy");
  // Newer is 60 seconds newer on the server, so it is fetched. SAMECASE and samecase match without
  // regard to case and are 2 seconds apart, so they make one entry that goes neither way.
  SetTime(Remote("Newer.pdf"), t.addSecs(60));
  SetTime(Local("Newer.pdf"), t);
  TestSupport::WriteAll(Remote("SAMECASE.PDF"), "server");
  TestSupport::WriteAll(Local("samecase.pdf"), "local");
  SetTime(Remote("SAMECASE.PDF"), t.addSecs(2));
  SetTime(Local("samecase.pdf"), t);
  TestSupport::WriteAll(Remote("OnlyThere.pdf"), "new one");
  SetTime(Remote("OnlyThere.pdf"), t);
  TestSupport::WriteAll(Local("OnlyHere.pdf"), "mine");
  // The temp names and the .txt file must never be listed or fetched.
  TestSupport::WriteAll(Remote("aaTempFileIn.pdf"), "never");
  TestSupport::WriteAll(Remote("notes.txt"), "never");
  TestSupport::WriteAll(Local("aaTempFileOut.pdf"), "never");
  Serve();

  TPdfSyncArray list;
  int32_t toServer = -1, fromServer = -1;
  ASSERT_TRUE(form->GetSyncArray(list, "PackPDFs", toServer, fromServer));
  EXPECT_EQ(list.size(), 4u); // Newer, samecase, OnlyHere, OnlyThere
  EXPECT_EQ(fromServer, 2);   // Newer, OnlyThere
  EXPECT_EQ(toServer, 1);     // OnlyHere
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();

  // After the download, the global PdfSyncList holds the same four entries.
  form->PackServerDownload();
  EXPECT_EQ(TestSupport::ReadAll(Local("Newer.pdf")), "server copy");
  EXPECT_EQ(TestSupport::ReadAll(Local("OnlyThere.pdf")), "new one");
  EXPECT_EQ(TestSupport::ReadAll(Local("samecase.pdf")), "local");
  EXPECT_FALSE(QFileInfo::exists(Local("aaTempFileIn.pdf")));
  EXPECT_FALSE(QFileInfo::exists(Local("notes.txt")));
  EXPECT_EQ(PdfSyncList.size(), 4u);
  EXPECT_FALSE(wait->isVisible());
  // Both FTP logs are written into the local PDF folder. Each must show the password masked and
  // never in clear.
  for (const char *log : {"LogGetList.txt", "LogPackDown.txt"}) {
    const QByteArray text = TestSupport::ReadAll(Local(log));
    EXPECT_TRUE(text.contains("PASS ****")) << log;
    EXPECT_FALSE(text.contains(ftp.Password.toUtf8())) << log;
  }
  // All in step now.
  ASSERT_TRUE(form->GetSyncArray(list, "PackPDFs", toServer, fromServer));
  // Once fetched, nothing is newer on the server.
  EXPECT_EQ(fromServer, 0);
}

TEST_F(PDFSyncTest, ServerDownTellsTheUserAndKeepsTheFolder) {
  TestSupport::WriteAll(Local("Mine.pdf"), "mine");
  // The URL points at a closed loopback port, so connecting fails.
  FTPServer = TestSupport::ClosedLoopbackUrl("ftp");
  TPdfSyncArray list;
  int32_t toServer = 0, fromServer = 0;
  EXPECT_FALSE(form->GetSyncArray(list, "PackPDFs", toServer, fromServer));
  EXPECT_EQ(messages.Texts(), (QStringList{"Failed FTP Connection for PackPDFs",
                                           "FTP Failed. Check Network and Retry."}));
  // The local file is still counted toward the server even though the connection failed.
  EXPECT_EQ(toServer, 1);
  EXPECT_EQ(fromServer, 0);
  messages.Clear();
  form->PackServerDownload();
  EXPECT_EQ(messages.Texts().size(), 2);
  EXPECT_FALSE(wait->isVisible());
  EXPECT_EQ(TestSupport::ReadAll(Local("Mine.pdf")), "mine");
}

TEST_F(PDFSyncTest, ACutTransferKeepsTheLocalPdfAndHidesTheWaitNote) {
  // The server copy is 100000 bytes against a cut after 1000, so the transfer cannot complete. The
  // local copy is older and must survive.
  TestSupport::WriteAll(Remote("Big.pdf"), QByteArray(100000, 'p'));
  TestSupport::WriteAll(Local("Big.pdf"), "last good");
  SetTime(Local("Big.pdf"), t);
  Serve(1000);
  EXPECT_THROW(form->PackServerDownload(), ENetError);
  EXPECT_EQ(messages.Texts(), QStringList{"FTP Failed. Check Network and Retry."});
  EXPECT_EQ(TestSupport::ReadAll(Local("Big.pdf")), "last good");
  // No partial download may be left beside the PDF.
  EXPECT_TRUE(QDir(QFileInfo(Local("Big.pdf")).path()).entryList({"*.part"}).isEmpty());
  EXPECT_FALSE(wait->isVisible());
}

// ---- The window -------------------------------------------------------------

class PDFWindowTest : public ::testing::Test {
protected:
  // The package database is created by running VACUUM on a fresh path, and the global PVData
  // points at this test's data for the form to use.
  void SetUp() override {
    QDir().mkpath(home.File("Data"));
    QDir().mkpath(home.File("PackPDFs"));
    pk = home.File("Data/PackData.db");
    TestSupport::ExecSql(pk, "VACUUM");
    data = std::make_unique<TPVData>();
    PVData = data.get();
    data->PK_FileNameSet(pk);
    ASSERT_TRUE(data->PK_Connect());
    TPackageRec rec;
    // The package name holds a colon, while the tests expect its PDF file as SOIC_8.pdf.
    rec.Package = "SOIC:8";
    rec.Desc = "SOIC 8";
    ASSERT_TRUE(PackRecWrite(*data, rec));
    form = std::make_unique<TPDFViewForm>();
    form->StorePackPdfDir(home.File("PackPDFs"));
    // Showing the window at a fixed size gives the PDF view a real viewport for the mouse clicks.
    form->resize(500, 600);
    form->show();
    source = home.File("sheet.pdf");
    MakePdf(source, 4);
  }
  void TearDown() override {
    // The form goes first, while PVData still points at live data. The global is then cleared so
    // it does not outlive data.
    form.reset();
    PVData = nullptr;
  }

  QString PackPdf() const { return home.File("PackPDFs/SOIC_8.pdf"); }
  QString RowPdf() {
    TPackageRec rec;
    // PackPDF of the package row is empty until a save assigns the file.
    PackFind(*data, "SOIC:8", rec);
    return rec.PackPDF;
  }
  void Save() { QTest::mouseClick(form->SavePDFBtn, Qt::LeftButton); }

  TestSupport::TempHome home;
  QString pk, source;
  std::unique_ptr<TPVData> data;
  std::unique_ptr<TPDFViewForm> form;
  TMessageRecorder messages;
};

TEST_F(PDFWindowTest, ShowsACopyAndSelectsPagesByClickAndButton) {
  form->PackPDFLoad(source, "SOIC:8");
  EXPECT_EQ(form->PackNameLbl->text(), "SOIC:8");
  // Loading puts a copy of the source into the PDF folder as aaTempFileIn.pdf, and the view shows
  // that copy.
  EXPECT_EQ(TestSupport::ReadAll(home.File("PackPDFs/aaTempFileIn.pdf")),
            TestSupport::ReadAll(source));
  EXPECT_EQ(form->PackPDFDoc->pageCount(), 4);
  // Pending events are run so the view lays out its pages before clicks are mapped to them.
  QCoreApplication::processEvents();
  QWidget *viewport = form->PackPDFView->viewport();
  // A left click near the top lands on page 1. After scrolling to the bottom, a click near the
  // bottom lands on page 4, and a right click adds nothing. The button adds the current page,
  // which is already listed, so the text stays "1, 4".
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(viewport->width() / 2, 20));
  EXPECT_EQ(form->PageSelectedEdit->text(), "1");
  QScrollBar *bar = form->PackPDFView->verticalScrollBar();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                    QPoint(viewport->width() / 2, viewport->height() - 20));
  EXPECT_EQ(form->PageSelectedEdit->text(), "1, 4");
  QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, QPoint(viewport->width() / 2, 20));
  EXPECT_EQ(form->PageSelectedEdit->text(), "1, 4");
  bar->setValue(0);
  QTest::mouseClick(form->PageSelectBtn, Qt::LeftButton);
  EXPECT_EQ(form->PageSelectedEdit->text(), "1, 4");
  EXPECT_GE(form->CurrentPage(), 1);
}

TEST_F(PDFWindowTest, SavesTheChosenPagesInTheirOrderOrTheWholeFile) {
  form->PackPDFLoad(source, "SOIC:8");
  // Adding 3, 1 and then 3 again lists "3, 1". The saved file must hold page 3 (130 points)
  // followed by page 1 (110 points).
  form->PageNumberAdd(3);
  form->PageNumberAdd(1);
  form->PageNumberAdd(3);
  EXPECT_EQ(form->PageSelectedEdit->text(), "3, 1");
  Save();
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
  EXPECT_EQ(PageWidths(PackPdf()), (QList<int>{130, 110}));
  EXPECT_EQ(RowPdf(), "SOIC_8.pdf");
  EXPECT_EQ(form->PageSelectedEdit->text(), "3, 1"); // restored
  // The temporary output file is gone once the save completes.
  EXPECT_FALSE(QFileInfo::exists(home.File("PackPDFs/aaTempFileOut.pdf")));

  // Again with no pages: Enter, Esc and the close box keep the file.
  form->PageSelectedEdit->clear();
  const QByteArray saved = TestSupport::ReadAll(PackPdf());
  // Every way of answering the overwrite question other than Yes must leave the saved file byte
  // for byte.
  for (const QuestionGestures::TGesture g : QuestionGestures::AllGestures) {
    SCOPED_TRACE(QuestionGestures::Name(g));
    messages.Clear();
    messages.SetAnswerer(QuestionGestures::Answering(g));
    Save();
    messages.SetAnswerer(nullptr);
    ASSERT_EQ(messages.Texts(), QStringList{"Overwrite Existing File: SOIC_8.pdf"});
    EXPECT_TRUE(QuestionGestures::KeepsWork(messages.Messages()[0]));
    EXPECT_EQ(TestSupport::ReadAll(PackPdf()), saved);
  }
  // Yes: the whole file, over the existing one.
  messages.Clear();
  // Yes with an empty page list writes all four pages over the existing file.
  messages.QueueAnswer(mrYes);
  Save();
  EXPECT_EQ(messages.Texts(), QStringList{"Overwrite Existing File: SOIC_8.pdf"});
  EXPECT_EQ(PageWidths(PackPdf()), (QList<int>{110, 120, 130, 140}));
}

// The window shows its own copy, so the package's PDF can be cut down to
// some of its pages while it is shown.
TEST_F(PDFWindowTest, SavingOverTheShownPackagesOwnPdf) {
  // The window is loaded from the package's own PDF. Saving page 2 (120 points) over it still
  // leaves the shown copy with four pages.
  ASSERT_TRUE(QFile::copy(source, PackPdf()));
  form->PackPDFLoad(PackPdf(), "SOIC:8");
  form->PageSelectedEdit->setText("2");
  messages.QueueAnswer(mrYes);
  Save();
  EXPECT_EQ(PageWidths(PackPdf()), QList<int>{120});
  EXPECT_EQ(form->PackPDFDoc->pageCount(), 4); // still the copy shown
  EXPECT_EQ(form->PackPDFView->document(), form->PackPDFDoc);
  EXPECT_EQ(RowPdf(), "SOIC_8.pdf");
}

// Nothing is written and the row keeps its file when saving cannot go on.
TEST_F(PDFWindowTest, RefusalsLeaveTheFileAndTheRowAlone) {
  const struct {
    const char *what;
    const char *package;
    const char *pages;
    TModalResult answer;
    const char *message;
  } cases[] = {
      {"no package", "", "1", mrNone, "Select Package for Saving."},
      {"unassigned", "UNASSIGNED", "1", mrNone, "Select Package for Saving."},
      {"not in the library", "QFP44", "1", mrNone, "Package Name not Found: QFP44"},
      {"overwrite refused", "SOIC:8", "1", mrNo, "Overwrite Existing File: SOIC_8.pdf"},
      {"page beyond the file", "SOIC:8", "2, 9", mrYes, "Page Not in PDF File: 9"},
      {"not a page", "SOIC:8", "2, two", mrYes, "Not a Page Number: two"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a known package PDF. RowPdf stays empty because no save in these cases
    // completes.
    TestSupport::WriteAll(PackPdf(), "the package's PDF");
    form->PackPDFLoad(source, c.package);
    form->PageSelectedEdit->setText(c.pages);
    messages.Clear();
    // mrNone cases queue no answer because they stop before the overwrite question.
    if (c.answer != mrNone)
      messages.QueueAnswer(c.answer);
    Save();
    ASSERT_FALSE(messages.Texts().isEmpty());
    EXPECT_TRUE(messages.Texts().last().startsWith(c.message))
        << messages.Texts().join("|").toStdString();
    EXPECT_EQ(TestSupport::ReadAll(PackPdf()), "the package's PDF");
    EXPECT_EQ(RowPdf(), "");
  }
}

// On a full disk the package's old PDF stays byte for byte, whether the
// pages are written straight over it or saved from the window, nothing is
// left beside it and the message gives the system's reason.
TEST_F(PDFWindowTest, AFullDiskKeepsTheOldPdfAndSaysWhy) {
  // The PDF folder gets a 1 << 20 byte limit, and the test is skipped where that cannot be set up.
  TestSupport::TFullDisk disk(home.File("PackPDFs"), 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  MakePdf(PackPdf(), 2);
  const QByteArray old = TestSupport::ReadAll(PackPdf());
  form->PackPDFLoad(source, "SOIC:8");
  const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
  // Only the package PDF and the shown copy may remain, so no half-written output is left.
  const QStringList kept = {"SOIC_8.pdf", "aaTempFileIn.pdf"};

  ASSERT_TRUE(disk.Fill());
  try {
    // A direct write over the package PDF must throw EPdfError carrying the system's ENOSPC text.
    WritePdfPages(source, PackPdf(), {3, 1});
    ADD_FAILURE() << "written on a full disk";
  } catch (const EPdfError &e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "PDF Pages Not Saved: " + full);
  }
  EXPECT_EQ(TestSupport::ReadAll(PackPdf()), old);
  EXPECT_EQ(QDir(home.File("PackPDFs")).entryList(QDir::Files, QDir::Name), kept);

  form->PageSelectedEdit->setText("3, 1");
  messages.QueueAnswer(mrYes);
  Save();
  ASSERT_FALSE(messages.Texts().isEmpty());
  // The window's message ends with the same system text. The row and the page list are left as
  // they were.
  EXPECT_TRUE(messages.Texts().last().endsWith(full)) << messages.Texts().join("|").toStdString();
  EXPECT_EQ(TestSupport::ReadAll(PackPdf()), old);
  EXPECT_EQ(QDir(home.File("PackPDFs")).entryList(QDir::Files, QDir::Name), kept);
  EXPECT_EQ(RowPdf(), "");
  EXPECT_EQ(form->PageSelectedEdit->text(), "3, 1");

  // With room again the same save goes through.
  disk.Free();
  messages.QueueAnswer(mrYes);
  Save();
  EXPECT_EQ(PageWidths(PackPdf()), (QList<int>{130, 110}));
  EXPECT_EQ(RowPdf(), "SOIC_8.pdf");
}

TEST_F(PDFWindowTest, AnEncryptedPdfIsShownButNotCut) {
  const QString locked = home.File("locked.pdf");
  QProcess qpdf;
  // qpdf encrypts with an empty user password, owner password "owner" and a 256-bit key. The test
  // is skipped if qpdf is missing or fails within 20 seconds.
  qpdf.start("qpdf", {"--encrypt", "", "owner", "256", "--", source, locked});
  if (!qpdf.waitForFinished(20000) || qpdf.exitCode() != 0)
    GTEST_SKIP() << "qpdf not available";
  form->PackPDFLoad(locked, "SOIC:8");
  form->PageSelectedEdit->setText("1");
  // No answer is queued, so the only message expected is the encryption notice, and no package PDF
  // is written.
  Save();
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts()[0].startsWith("PDF File Encrypted.")) << messages.Texts()[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(PackPdf()));
  EXPECT_EQ(RowPdf(), "");
}

} // namespace
