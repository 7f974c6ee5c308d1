#pragma once
// The package PDF window: shows the datasheet PDF of a package and saves
// chosen pages of it as that package's PDF. The same module keeps the local
// package PDF folder in step with the folder "PackPDFs" of the package-data
// server.

#include "GlobalData.h"
#include "NetClient.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class QPushButton;

// One PDF of the local folder and the server. Times are instants (UTC);
// an invalid time means the file is missing on that side.
struct TPdfSyncRec {
  QString FileName;   // as the local folder spells it, else as the server does
  QString ServerName; // as the server spells it ("" when not there)
  QDateTime LocalDate;
  QDateTime ServerDate;
};
using TPdfSyncArray = std::vector<TPdfSyncRec>;

// The list of the last download.
extern TPdfSyncArray PdfSyncList;

// The window's working copies in the PDF folder: the PDF shown, and the
// pages being saved. Neither is ever a package PDF.
extern const QString PdfTempIn;  // "aaTempFileIn.pdf"
extern const QString PdfTempOut; // "aaTempFileOut.pdf"

// A plain file name (no folder, no control character) ending in ".pdf" in
// any case, that is not one of the working copies.
bool IsPackagePdfName(const QString &name);

// The index of the entry whose name equals the given one with a to z in
// either case; a new entry with that name and no dates when there is none.
int32_t SyncFind(TPdfSyncArray &list, const QString &fileName);

// Appends the package PDFs of the folder with their times.
void AddLocalPdfs(TPdfSyncArray &list, const QString &folder);
// Merges the server's package PDFs (other names are skipped).
void MergeServerPdfs(TPdfSyncArray &list, const QList<TRemoteFile> &files);
// Newer on the server by more than 3 seconds, or only there.
bool IsToFetch(const TPdfSyncRec &rec);
// Newer here by more than 3 seconds, or only here.
bool IsToSend(const TPdfSyncRec &rec);
void CountSync(const TPdfSyncArray &list, int32_t &toServer, int32_t &fromServer);

// The page list with the page added unless it is there already, its
// numbers joined by ", ".
QString AddPageNumber(const QString &pages, int page);
// The numbers of a page list, in its order (blanks or commas between).
// Raises std::invalid_argument naming a field that is not a page number.
QList<int> PageNumbers(const QString &pages);

class TPDFViewForm : public QWidget {
  Q_OBJECT
public:
  explicit TPDFViewForm(QWidget *parent = nullptr);
  ~TPDFViewForm() override;

  // The local folder of the package PDFs, with a trailing "/".
  const QString &PackPdfDir() const { return packPdfDir_; }
  // An existing folder becomes the value; a missing one is created (one
  // level) and the value stays as it was. A failed creation raises
  // EInOutError.
  void StorePackPdfDir(const QString &folder);

  QLabel *Label1, *PackNameLbl, *SelectedPagesLbl;
  QPdfView *PackPDFView;
  QPdfDocument *PackPDFDoc;
  QLineEdit *PageSelectedEdit;
  QPushButton *PageSelectBtn, *SavePDFBtn, *CloseBtn;

  // Shows a copy of the file (the file itself is never held open) as the
  // PDF of the package; the page list is emptied.
  void PackPDFLoad(const QString &fileName, const QString &packName);
  void PageNumberAdd(int page);
  // The page (1-based) under a point of the view's viewport; 0 for none.
  int PageAt(const QPoint &viewportPoint) const;
  // The page in the middle of the view; 0 without a document.
  int CurrentPage() const;

  void SavePDFBtnClick();
  void PageSelectBtnClick();
  void CloseBtnClick();

  // The plain files of "./" + folder on the server (ServerDate set).
  // False when the listing did not complete (the user was told).
  bool FtpGetListing(TPdfSyncArray &list, const QString &folder);
  // The local PDFs merged with the server folder's, and the counts of files
  // to send and to fetch. False when the listing did not complete; with
  // failures given, a failed connection is added there instead of shown.
  bool GetSyncArray(TPdfSyncArray &list, const QString &folder, int32_t &toServer,
                    int32_t &fromServer, QStringList *failures = nullptr);
  // Fetches every PDF newer on the server into the folder.
  void PackServerDownload();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void ViewerOff();
  void ViewerOn(const QString &pages);
  QString packPdfDir_;
  THookBinder hooks_;
};

extern TPDFViewForm *PDFViewForm;
