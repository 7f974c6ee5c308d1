// "Check for Updates": the package PDFs, the package-data archive from the
// maker's server, the package library and its index, then the program's own
// code; and "Rebuild Srch Engines".

#include "MainScrn.h"

#include "AVL_View.h"
#include "FormEvents.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LoopEvents.h"
#include "Messages.h"
#include "OptionData.h"
#include "PDFViewer.h"
#include "PV_DMod.h"
#include "PackDataFile.h"
#include "PackRec.h"
#include "PackServer.h"
#include "PickAPackage.h"
#include "SrchEngUtils.h"
#include "StartUp.h"
#include "StartUpLog.h"
#include "UtilFiles.h"
#include "VA4_Import.h"
#include "ZipArchive.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Appended once, after the joined failures, only when WebUpdateFTP finds transferFailed set.
const QString FtpFailed = QStringLiteral("FTP Failed. Check Network and Retry.");

// Hands the modifiers of every mouse press on the button to the window.
class TPressWatch : public QObject {
public:
  TPressWatch(QObject *parent, std::function<void(Qt::KeyboardModifiers)> pressed)
      : QObject(parent), pressed_(std::move(pressed)) {}

protected:
  // Only reports the press and returns the base result, so the press still reaches the button and
  // its clicked signal follows; this is how a click can see the modifiers held when it was
  // pressed.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonPress)
      pressed_(static_cast<QMouseEvent *>(event)->modifiers());
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void(Qt::KeyboardModifiers)> pressed_;
};

// Runs pending events through ProcessEventsDroppingInput so the windows keep painting during long
// reads; it serves as the progress callback of the code updater and of the package reads.
void Repaint() {
  ProcessEventsDroppingInput();
}

// Matches the caption with its '&' marks removed, so "&Edit" and "E&dit" both find the Edit menu;
// a bar without one gets a new "&Edit" menu at its end.
QMenu *EditMenu(QMenuBar *bar) {
  for (QAction *a : bar->actions())
    if (a->menu() && QString(a->text()).remove(u'&') == QLatin1String("Edit"))
      return a->menu();
  return bar->addMenu(QStringLiteral("&Edit"));
}

// Sets a flag for the life of the scope.
class TFlagScope {
public:
  // The destructor clears the flag also when an exception leaves the scope, so UpdateRunning is
  // false after a failed update. It sets false rather than the earlier value, so two scopes on one
  // flag would clear it early.
  explicit TFlagScope(bool &flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }

private:
  bool &flag_;
};

} // namespace

// Puts the update button at the left end of the status bar's permanent area, and the rebuild
// command at the end of the Edit menu after a separator; both commands run through ShowingErrors.
void TMainForm::CreateUpdateCommands() {
  UpdateCheckBtn = new QPushButton(QStringLiteral("Check for Updates"), this);
  UpdateCheckBtn->setObjectName(QStringLiteral("UpdateCheckBtn"));
  UpdateCheckBtn->setToolTip(
      QStringLiteral("Package PDFs, package data and program code from the maker's servers "
                     "(Alt: full package read)"));
  statusBar()->insertPermanentWidget(0, UpdateCheckBtn);
  // The filter is parented to the button and sees the press before the click, so
  // UpdateCheckBtnMouseDown has stored the modifiers by the time UpdateCheckBtnClick reads them.
  UpdateCheckBtn->installEventFilter(
      new TPressWatch(UpdateCheckBtn, [this](Qt::KeyboardModifiers m) {
        UpdateCheckBtnMouseDown(m);
      }));
  connect(UpdateCheckBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { UpdateCheckBtnClick(); }); });

  RebuildSrch = new QAction(QStringLiteral("Rebuild Srch Engines"), this);
  RebuildSrch->setObjectName(QStringLiteral("RebuildSrch"));
  connect(RebuildSrch, &QAction::triggered, this,
          [this] { ShowingErrors([this] { RebuildSrchClick(); }); });
  QMenu *edit = EditMenu(menuBar());
  edit->addSeparator();
  edit->addAction(RebuildSrch);

  // The code updater's status lines go to the start-up log, and its progress only repaints.
  WebUpdate1.OnStatus = [this](const QString &text) { WebUpdate1Status(text); };
  WebUpdate1.OnProgress = Repaint;
}

// Keeps the whole modifier set in MouseShiftState, which WebUpdateFTP uses to choose the test
// archive, and Alt alone in UpdateDeepSync, which asks for the full package read.
void TMainForm::UpdateCheckBtnMouseDown(Qt::KeyboardModifiers Shift) {
  MouseShiftState = Shift;
  UpdateDeepSync = Shift.testFlag(Qt::AltModifier);
}

void TMainForm::UpdateCheckBtnClick() {
  // Copied before the guard is built; the guard clears both stored values on any exit, also when
  // WebUpdateFTP throws.
  const bool deep = UpdateDeepSync;
  // A later click from the keyboard must not find this press's Alt.
  struct TForget {
    TMainForm *form;
    ~TForget() {
      form->MouseShiftState = Qt::NoModifier;
      form->UpdateDeepSync = false;
    }
  } forget{this};
  WebUpdateFTP(deep);
}

// Fills list with the folder's server listing and looks for an exact, case-sensitive ServerName
// match; it returns false when the PDF window is closed or the listing fails, so the caller keeps
// its default.
bool TMainForm::FindServerFile(const QString &folder, std::vector<TPdfSyncRec> &list,
                               const QString &fileName) {
  if (!PDFViewForm || !PDFViewForm->FtpGetListing(list, folder))
    return false;
  for (const TPdfSyncRec &rec : list)
    if (rec.ServerName == fileName)
      return true;
  return false;
}

// Runs the PDF sync, then the optional confirmation of a full read, then the package update inside
// a wait note and with UpdateRunning set. Failures from the PDF and package steps are gathered and
// shown together in one message at the end.
void TMainForm::WebUpdateFTP(bool DeepSync) {
  if (!PDFViewForm || !PVData)
    throw EInOutError("The package windows are not open");
  const bool alt = MouseShiftState.testFlag(Qt::AltModifier);
  const bool developer = DeveloperMode();

  QString archive = QStringLiteral("WebPackData");
  std::vector<TPdfSyncRec> scratch;
  // With Alt held, the test archive is used only when the server's root listing holds
  // WebPackDataTest.zip; otherwise the normal archive is used.
  if (alt && FindServerFile(QString(), scratch, QStringLiteral("WebPackDataTest.zip")))
    archive = QStringLiteral("WebPackDataTest");
  // A developer install stops here unless Alt was held, before any PDF is fetched.
  if (developer && !alt) {
    ShowMessage(QStringLiteral("Development Users Cannot Download."));
    return;
  }

  // Datasheet PDFs. What fails on the way is told once, at the end.
  QStringList failures;
  const QString pdfDir = AddBackslash(SystemOptions.DefPackPdfDir);
  PDFViewForm->StorePackPdfDir(pdfDir);
  TPdfSyncArray pdfs;
  int32_t toServer = 0, fromServer = 0;
  PDFViewForm->GetSyncArray(pdfs, QStringLiteral("PackPDFs"), toServer, fromServer, &failures);
  if (fromServer > 0) {
    bool fetch = true;
    // Ten or more files ask first, estimating one minute per whole forty files plus one: 85 files
    // show 85 / 40 + 1 = 3 minutes.
    if (fromServer >= 10)
      fetch = MessageDlg(QStringLiteral("Download of ") + QString::number(fromServer) +
                             QStringLiteral("  ( ") + QString::number(fromServer / 40 + 1) +
                             QStringLiteral(" Minutes.)"),
                         TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes;
    if (fetch)
      PDFViewForm->PackServerDownload();
  }

  // Asked only after the PDF step, so the PDFs are synced whatever the answer.
  if (DeepSync && MessageDlg(QStringLiteral("Full Package Read? Takes several minutes."),
                             TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return;

  // The network advice only where a transfer failed, not for an archive
  // that came whole and was refused.
  bool transferFailed = !failures.isEmpty();
  {
    // The wait note and the flag live only for the package step; their scope ends before the
    // failure message shows.
    TWaitNote wait;
    TFlagScope running(UpdateRunning);
    // A network error also marks a transfer failure; any other exception is listed without the
    // network advice.
    try {
      WebUpdatePackages(DeepSync, archive, wait, failures, transferFailed);
    } catch (const ENetError &e) {
      failures << QString::fromUtf8(e.what());
      transferFailed = true;
    } catch (const std::exception &e) {
      failures << QString::fromUtf8(e.what());
    }
  }
  if (!failures.isEmpty())
    ShowMessage(QStringLiteral("Check for Updates Failed:\r\n") + failures.join(QStringLiteral("\r\n")) +
                (transferFailed ? QStringLiteral("\r\n") + FtpFailed : QString()));
}

// Downloads the package-data archive, extracts its text file, reads the packages into PVData,
// reopens and resyncs the search engine, reports the counts, then checks for new code. A failed
// connection is only added to failures and the previous archive is used; other errors are thrown
// to WebUpdateFTP.
void TMainForm::WebUpdatePackages(bool DeepSync, const QString &archive, TWaitNote &wait,
                                  QStringList &failures, bool &transferFailed) {
  const QString dataDir = HomePath(HomeDir, THomeFile::DataDir);
  const bool developer = DeveloperMode();
  wait.Show(QStringLiteral("Doing FTP Read and UnZip from ") + PackServiceName);
  const QString ftpLog = dataDir + QStringLiteral("Log_FTP_ReadPackData.txt");
  // Removed first, so the log holds only this run.
  QFile::remove(ftpLog); // removal: package-download
  const QString zip = dataDir + archive + QStringLiteral(".zip");
  const QString text = dataDir + archive + QStringLiteral(".txt");
  // The download takes the last good archive's place only once it has
  // proved sound (opens as an archive, holds its text file).
  const QString fresh = zip + QStringLiteral(".tarnwick-new");
  {
    // The FTP log is written only when FTPLogging is on; otherwise an empty name is passed.
    std::unique_ptr<TNetClient> client = PackServerClient(FTPLogging ? ftpLog : QString());
    if (client->Connect()) {
      // Through "<download>.part": a broken transfer leaves nothing.
      try {
        client->Download(QString(), archive + QStringLiteral(".zip"), fresh);
      } catch (...) {
        // The account is cleared before the error leaves, as it is on the normal path below.
        client->ClearAccount();
        throw;
      }
      client->Disconnect();
    } else {
      failures << QStringLiteral("Failed FTP Connection for Package Data");
      transferFailed = true;
    }
    client->ClearAccount();
  }
  // Only the expected entry, and only from a sound archive; otherwise the
  // last text file and the last good archive stay.
  if (QFileInfo(fresh).isFile()) {
    try {
      // A failed extraction deletes the new download, so the last good archive is left in place.
      ExtractZipEntry(fresh, archive + QStringLiteral(".txt"), text);
    } catch (...) {
      QFile::remove(fresh); // removal: package-download
      throw;
    }
    // removal: package-download
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(zip).constData()) != 0) {
      const QString reason = QString::fromLocal8Bit(std::strerror(errno));
      QFile::remove(fresh); // removal: package-download
      throw EInOutError(("Cannot replace " + zip + ": " + reason).toStdString());
    }
  } else {
    // With no new download, the previous archive is read again, and a missing one is an error.
    if (!QFileInfo(zip).isFile())
      throw EFOpenError(("File Not Found: " + zip).toStdString());
    ExtractZipEntry(zip, archive + QStringLiteral(".txt"), text);
  }

  const QString readLog = dataDir + PackReadInLogName;
  QFile::remove(readLog); // removal: package-download
  // Starts a fresh read log with a heading and a blank line; it is the log offered to the user
  // after the read.
  AppendToLog(readLog, QStringLiteral("              Input Packages Read"), false);
  AppendToLog(readLog, QString(), false);

  wait.Show(QStringLiteral("Marking and Reading Package Data."));
  int32_t deleted = 0;
  int32_t added = 0;
  {
    // A package picker left open shows the library as the read left it,
    // also after an error part way.
    const auto refreshPicker = qScopeGuard([] {
      if (PickPackageForm)
        ShowingErrors([] { PickPackageForm->LibraryChanged(); });
    });
    // Returns the number of packages added and sets deleted; each progress text only triggers a
    // repaint.
    added = PackReadAllDecals(*PVData, text, true, deleted, DeepSync,
                              [](const QString &) { Repaint(); });

    wait.Show(QStringLiteral("Resync of Search Engine"));
    SrchEngClose();
    bool rebuilt = false;
    // The engine is reopened with the package file only when that file exists, otherwise with an
    // empty name.
    SrchEngOpen(dataDir,
                QFileInfo(PVData->PV_FilePathName).isFile() ? PVData->PV_FilePathName : QString(),
                DeepSync, rebuilt);
    ResyncPackageIndex(*PVData, [&wait](const QString &count) {
      wait.Show(QStringLiteral("Resync of Search Engine  ") + count);
    });
  }

  // Both counts zero means the read changed nothing, and no log is offered.
  if (added == 0 && deleted == 0) {
    ShowMessage(QStringLiteral("No New Packages Found."));
  } else {
    if (MessageDlg(QString::number(added) + QStringLiteral(" New Packages. ") +
                       QString::number(deleted) + QStringLiteral(" Deleted. Show Log File?"),
                   TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes)
      ShellOpen(this, QString(), readLog);
    ShowMessage(QString::number(added) + QStringLiteral(" New Packages Found.  \r\n") +
                QString::number(deleted) + QStringLiteral(" Packages Deleted"));
  }

  // Developer installs never check for new code.
  if (!developer) {
    wait.Show(QStringLiteral("Checking for new Tarnwick Code."));
    CheckForNewCode();
  }
}

// The folders the code updater may write to: the data and interface-tools folders always, the
// package-data file's folder only when a path is set, and the program's folder only when it exists
// and is writable.
TUpdateFolders TMainForm::UpdateFolders() const {
  TUpdateFolders folders;
  folders.Data = AddBackslash(HomeDir);
  folders.Intf = HomePath(HomeDir, THomeFile::IntfToolsDir);
  const QString packData = MapStoredPath(SystemOptions.PackDataFile);
  if (!packData.trimmed().isEmpty())
    folders.PackData = AddBackslash(QFileInfo(packData).absolutePath());
  const QFileInfo program(QCoreApplication::applicationDirPath());
  if (program.isDir() && program.isWritable())
    folders.Program = AddBackslash(program.absoluteFilePath());
  return folders;
}

void TMainForm::WebUpdate1Status(const QString &text) {
  AppendToLog(StartUpLogPath(), text, false);
}

// Returns true only when new code was installed. A failed check is logged, not shown; an Install
// result of true means a restart is needed, so the main window is closed.
bool TMainForm::CheckForNewCode() {
  const QString dataDir = HomePath(HomeDir, THomeFile::DataDir);
  WebUpdate1.URL = UpdateInfoURL;
  WebUpdate1.LogFile = dataDir + QStringLiteral("Log_UpdateCode.txt");
  WebUpdate1.TempDir = dataDir;
  WebUpdate1.Folders = UpdateFolders();
  TUpdateOffer offer;
  try {
    // Compares the server's offer with this program's file version.
    offer = WebUpdate1.Check(GetFileVersionStr());
  } catch (const std::exception &e) {
    // An update server out of reach is no reason to trouble the user.
    WebUpdate1Status(QStringLiteral("Update Check Failed: ") + QString::fromUtf8(e.what()));
    return false;
  }
  if (!offer.Newer)
    return false;
  const QString detected =
      QStringLiteral("New Tarnwick Code Detected: Version ") + offer.Version + QStringLiteral(".");
  // A newer version that cannot be installed is shown together with the updater's reason.
  if (!offer.Installable) {
    ShowMessage(detected + QStringLiteral(" It Can Not Be Installed From Here.\r\n") +
                offer.Refusal);
    return false;
  }
  if (MessageDlg(QStringLiteral("New Code Detected. Download and Execute?"),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return false;
  bool restart = false;
  try {
    // Only EUpdateError is shown here; any other exception leaves the method.
    restart = WebUpdate1.Install(offer);
  } catch (const EUpdateError &e) {
    ShowMessage(detected + QStringLiteral(" Not Installed: ") + QString::fromUtf8(e.what()));
    return false;
  }
  if (!restart) {
    ShowMessage(QStringLiteral("Tarnwick Code Version ") + offer.Version +
                QStringLiteral(" Installed."));
    return true;
  }
  ShowMessage(QStringLiteral("Please Restart Tarnwick Once Closed"));
  // close() is asked only after the user dismisses the restart message; the log line follows it.
  close();
  WebUpdate1Status(QStringLiteral("Done WebUpdate AppDoClose"));
  return true;
}

// Stops the search engine and the lookup window's timer before closing it, then reopens it with
// true where the update passes DeepSync. After that it reads the package data back through the
// import window and resyncs the package index.
void TMainForm::RebuildSrchClick() {
  if (MessageDlg(QStringLiteral("Full Search Engine Rebuild can take several minutes.\n\r"
                                "                    Continue?"),
                 TMsgDlgType::mtWarning, mbYesNo, mbNo) != mrYes)
    return;
  SrchEngStop();
  // A tick of the lookup window's debounce would search an index being rebuilt.
  if (SearchForm)
    SearchForm->SrchTimer->stop();
  SrchEngClose();
  const QString dataDir = HomePath(HomeDir, THomeFile::DataDir);
  bool rebuilt = false;
  // The index name is the stored parts database path's complete base name: a setting of
  // "C:/Jobs/Parts.v2.db" gives "Parts.v2".
  if (!SrchEngOpen(dataDir, QFileInfo(MapStoredPath(ExistingPartsDatabaseSetting())).completeBaseName(),
                   true, rebuilt)) {
    StartUpLog(QStringLiteral("Indexers Not OK"));
    ShowMessage(QStringLiteral("Major Error: Search Engines Failed to Restart. Abort App."));
    // On failure it returns with the engines closed, and the package read and resync are skipped.
    return;
  }
  StartUpLog(QStringLiteral("Indexers OkToRun"));
  StartUpLog(QStringLiteral("Auto Read of PV Data"));
  // The import window shows the count while it reads, and goes again, as at
  // the start.
  if (VA4_Form) {
    ShowRestored(VA4_Form);
    VA4_Form->SynctoPV();
    StartUpLog(QStringLiteral("PVData Read Done"));
    VA4_Form->hide();
  }
  // Resync runs only when the package data is open; each count only triggers a repaint.
  if (PVData)
    ResyncPackageIndex(*PVData, [](const QString &) { Repaint(); });
}
