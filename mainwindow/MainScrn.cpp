#include "MainScrn.h"

#include "AOT.h"
#include "About.h"
#include "AttachedFiles.h"
#include "BoardView.h"
#include "BuildInfo.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "ImportParts.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "KiCAD_Test.h"
#include "LineItems.h"
#include "Messages.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PackageEditor.h"
#include "PartSearch.h"
#include "RunOnce.h"
#include "Settings.h"
#include "SrchEngUtils.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TarnwickVersion.h"
#include "TextIndex.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

TMainForm *MainForm = nullptr;
TMainFormHooks MainFormHooks;
QString CaptionPrefix;

namespace {

QTimer *OneShot(QObject *owner, const char *name) {
  auto *timer = new QTimer(owner);
  timer->setObjectName(QLatin1String(name));
  timer->setInterval(100);
  timer->setSingleShot(true);
  return timer;
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tarnwick ") + QStringLiteral(TARNWICK_VERSION));
  // The settings may hold no size yet (0 by 0): the window then opens at
  // its minimum size, which its layout sets so that the tree shows some
  // rows and every field and group of the editor stays readable.
  resize(1024, 700);
  MsgTimer = OneShot(this, "MsgTimer");
  TestTimer = OneShot(this, "TestTimer");
  connect(MsgTimer, &QTimer::timeout, this, [this] { ShowingErrors([this] { MsgTimerTimer(); }); });
  connect(TestTimer, &QTimer::timeout, this, [this] { ShowingErrors([this] { TestTimerTimer(); }); });
  KiCADBtn = new QPushButton(QStringLiteral("KiCAD"), this);
  KiCADBtn->setObjectName(QStringLiteral("KiCADBtn"));
  KiCADBtn->setVisible(false);
  statusBar()->addPermanentWidget(KiCADBtn);
  connect(KiCADBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { KiCADBtnClick(); }); });
  CreateLineItemArea();
  CreateAttachedFiles();
  CreateJobFileCommands();
  CreateReportCommands();
  CreatePackageMapCommands();
  CreateUpdateCommands();
  RegisterFormSettings(QStringLiteral("Main"), this);
  // The splitter's place: the tree's height; 0 leaves the layout's share.
  RegisterSettingTarget(SettingTargets::MainSplit,
                        {[this] { return QVariant(SplitPosition()); },
                         [this](const QVariant &v) { SetSplitPosition(v.toInt()); }});
  MainForm = this;
  hooks_.Bind(FoundationHooks.RefreshTree, [this] { RefreshTree(); });
  FormCreate();
}

int TMainForm::SplitPosition() const {
  if (!MainSplitter->isVisible())
    return splitPosition_;
  return MainSplitter->sizes().value(0);
}

void TMainForm::SetSplitPosition(int treeHeight) {
  splitPosition_ = std::max(treeHeight, 0);
  if (splitPosition_ > 0 && MainSplitter->isVisible()) {
    const int total = MainSplitter->height() - MainSplitter->handleWidth();
    MainSplitter->setSizes({splitPosition_, std::max(total - splitPosition_, 1)});
  }
}

TMainForm::~TMainForm() {
  // Here, not at each action's destroyed signal: that comes after the
  // action's own destructor, when its caption can no longer be read.
  for (int n = 1; n <= 4; ++n)
    UnregisterSettingTarget(SettingTargets::RecentFile(n));
  UnregisterSettingTarget(SettingTargets::MainSplit);
  if (instanceServer_) {
    instanceServer_->SetHandler(nullptr);
    instanceServer_->SetRefusedHandler(nullptr);
  }
  if (MainForm == this)
    MainForm = nullptr;
}

bool TMainForm::StartInstanceServer(const QString &className) {
  delete ownServer_;
  ownServer_ = new TInstanceServer(className, InstanceCopyDataId ? InstanceCopyDataId : HandOverId,
                                   nullptr, this);
  if (!ownServer_->Listen())
    return false;
  AttachInstanceServer(*ownServer_);
  return true;
}

void TMainForm::AttachInstanceServer(TInstanceServer &server) {
  instanceServer_ = &server;
  server.SetRefusedHandler([](const QString &) {
    MessageDlg(QStringLiteral("Invalid Data Struct passed in WM_COPYDATA"), TMsgDlgType::mtError);
  });
  server.SetHandler([this](const TInstanceMessage &message) {
    if (message.BringToFront)
      WMActivateInstance();
    if (message.HasText)
      WMCopyData(message.Texts);
  });
}

void TMainForm::FormCreate() {
  firstShowDone_ = false;
  setAcceptDrops(true); // the drop itself belongs to the attached files
  SideChanged = false;
  PartKindChanged = false;
  NeighbourRefDes.clear();
  SelectedAttachment = -1;
}

void TMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  ShowingErrors([this] { FormShow(); });
}

void TMainForm::FormShow() {
  // The kept place of the splitter, once the first showing has laid out
  // the window at its final size.
  if (!firstShowDone_ && splitPosition_ > 0)
    QTimer::singleShot(0, this, [this] { SetSplitPosition(splitPosition_); });
  if (PackageEditForm)
    PackageEditForm->PackDataDir = HomePath(HomeDir, THomeFile::DataDir);
  if (firstShowDone_)
    return;
  firstShowDone_ = true;

  if (AutoAsmView && !FreshInstall && BoardForm)
    BoardForm->show();

  JobFileName.clear(); // job-state: start
  LastJobRead = {};
  const QString first = CommandLine.value(0);
  const bool firstIsFile = !first.isEmpty() && QFileInfo(first).isFile();
  if (firstIsFile) {
    StartUpLog(QStringLiteral("Reading File: ") + first);
    if (MainFormHooks.LoadJob)
      MainFormHooks.LoadJob(first);
    else
      ShowMessage(QStringLiteral("Job files cannot be opened in this build: ") + first);
    JobModified = false;
  }

  const TCommandLine switches = ScanCommandLine(CommandLine);
  if (switches.Spn) {
    PendingCommand = MakePendingCommand(first, {QStringLiteral("/SPN"), switches.SpnPartNumber});
    MsgTimer->start();
  }
  if (switches.Csv) {
    if (!JobFileName.isEmpty()) {
      CsvBatchMode = true;
      StartUpLog(QStringLiteral("Writing CSV File"));
      const bool written = MainFormHooks.BOMCSV1Click && MainFormHooks.BOMCSV1Click();
      if (!written) {
        if (!MainFormHooks.BOMCSV1Click)
          ShowMessage(
              QStringLiteral("The CSV bill export is not available in this build; no CSV bill was "
                             "written for ") +
              JobFileName);
        SetExitStatus(1);
      }
      // A bill without the parts the read dropped is no success.
      if (LastJobRead.DroppedParts > 0 || LastJobRead.PartsCut)
        SetExitStatus(1);
    } else if (firstIsFile) {
      // The file was there but refused: its message said why.
      if (MessageBatchMode())
        SetExitStatus(1);
    } else if (MessageBatchMode()) {
      ShowMessage(QStringLiteral("Job file not found: ") + first +
                  QStringLiteral("; no CSV bill was written."));
      SetExitStatus(1);
    }
  }

  // An unattended run closes by the normal path; nobody would close it.
  if (CsvBatchMode || MessageBatchMode()) {
    // Nobody sat at it: it is no start, and the reminders of the first,
    // fifth and eleventh start stay for the user's own starts.
    if (StartUpCount > 0)
      --StartUpCount;
    QTimer::singleShot(0, this, [this] {
      if (!close()) {
        SetExitStatus(1);
        QCoreApplication::exit(ExitStatus());
      }
    });
    return;
  }
  if (!ReminderText(StartUpCount).isEmpty() &&
      ReminderDue(StartCountStored(HomeDir), ReminderMarkerPath(HomeDir)))
    TestTimer->start();
}

void TMainForm::WMActivateInstance() {
  if (isMinimized())
    showNormal();
  if (!isVisible())
    show();
  raise();
  activateWindow();
}

void TMainForm::WMCopyData(const QStringList &arguments) {
  PendingCommand.clear();
  if (arguments.isEmpty())
    return;
  PendingCommand = MakePendingCommand(arguments.first(), arguments.mid(1));
  MsgTimer->start();
}

void TMainForm::MsgTimerTimer() {
  // A hand-over waits until no window of this copy is modal (a question, a
  // job window) and Board Information is closed: an answer or Ok would
  // otherwise act on the job handed over instead of the one it was asked
  // about.
  if (QApplication::activeModalWidget() || (BuildInfoForm && BuildInfoForm->isVisible())) {
    MsgTimer->start();
    return;
  }
  raise();
  activateWindow();
  MsgTimer->stop();
  const TPendingCommand command = SplitPendingCommand(PendingCommand);
  PendingSelectPN = command.SelectPN;
  if (command.FileName.isEmpty())
    return;
  if (!QFileInfo(command.FileName).isFile()) {
    ShowMessage(QStringLiteral("File Name Not Found: ") + command.FileName);
    return;
  }
  if (!AskSaveChanges(QStringLiteral("BOM has changed. Do you want to SAVE?\n\rUse CANCEL to keep "
                                     "current and abort open.")))
    return;
  if (!MainFormHooks.LoadJob) {
    ShowMessage(QStringLiteral("Job files cannot be opened in this build: ") + command.FileName);
    return;
  }
  // A job read holds no change; a job kept keeps its own mark.
  MainFormHooks.LoadJob(command.FileName);
}

void TMainForm::TestTimerTimer() {
  TestTimer->stop();
  const QString text = ReminderText(StartUpCount);
  if (!text.isEmpty())
    ShowMessage(text);
  NoteReminderShown(StartCountStored(HomeDir), ReminderMarkerPath(HomeDir));
  if (AboutForm) {
    AboutForm->show();
    AboutForm->activateWindow();
    AboutForm->setFocus();
  }
}

void TMainForm::KiCADBtnClick() {
  if (KiCADForm)
    KiCADForm->ChooseAndRead(this);
}

QString TMainForm::GetAttachedFileNames() const {
  return AttachmentsOpenElsewhere(AttachedList).join(QStringLiteral("\n\r"));
}

void TMainForm::paintEvent(QPaintEvent *event) {
  QMainWindow::paintEvent(event);
  FormPaint();
}

void TMainForm::FormPaint() {
  if (PinWizardRunning && PackageEditForm)
    PackageEditForm->show();
}

void TMainForm::mouseMoveEvent(QMouseEvent *event) {
  QMainWindow::mouseMoveEvent(event);
  FormMouseMove();
}

void TMainForm::FormMouseMove() {
  if (!isActiveWindow() && BoardForm && BoardForm->isActiveWindow())
    activateWindow();
}

void TMainForm::closeEvent(QCloseEvent *event) {
  // The questions decide; should they fail, the user does: a failure never
  // closes on its own, and never keeps the user from closing either.
  bool canClose = false;
  try {
    FormCloseQuery(canClose);
  } catch (const std::exception &e) {
    canClose = MessageDlg(QString::fromUtf8(e.what()) +
                              QStringLiteral("\n\rWhether the job holds unsaved work could not be "
                                             "checked. Close Tarnwick anyway and lose it?"),
                          TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
  }
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  // A start made while we close waits for the lock and then runs itself.
  if (instanceServer_)
    instanceServer_->Close();
  ShowingErrors([this] { FormClose(); });
  // Only a running loop is there to end; asked outside one, Qt would keep
  // the request and end the next modal dialog at once instead.
  if (QThread::currentThread()->loopLevel() > 0)
    QCoreApplication::exit(ExitStatus());
}

void TMainForm::FormCloseQuery(bool &CanClose) {
  TCloseQueryActions actions;
  actions.OpenAttachments = [this] { return GetAttachedFileNames(); };
  actions.UserFileUpdate = MainFormHooks.UserFileUpdate;
  actions.Save = MainFormHooks.Save;
  actions.SaveAOTFile = [] { return SaveAOTFile(); };
  actions.SavePartTypeList = [] {
    ::SaveRefDesMap();
    return !RefDesMapEdited;
  };
  CanClose = CloseQuery(JobOptions.AlignFileName, actions);
}

void TMainForm::FormClose() {
  // Each step runs even when an earlier one failed: the settings and the
  // database backups matter most.
  ShowingErrors([] {
    if (PartSearchForm)
      PartSearchForm->ClearNodes();
  });
  ShowingErrors([] { ::SaveRefDesMap(); });
  // A batch run leaves the user's settings (window places) as they were;
  // one that finishes an installation keeps the settings it took over.
  if (!MessageBatchMode() || FreshInstall)
    ShowingErrors([] { SaveSettings(); });
  ShowingErrors([] { ClearJob(); }); // job-state: exit
  ShowingErrors([] {
    SrchEngStop();
    if (!Index_Close())
      ShowMessage(QStringLiteral("Index_Close Failed"));
  });
  ShowingErrors([] {
    if (TW_Data)
      for (TDataTable *table :
           {TW_Data->BOMTable, TW_Data->TempTable, TW_Data->UDMTable, TW_Data->AlignTable,
            TW_Data->LocalDecals, TW_Data->DecalMapTable, TW_Data->ReportTable, TW_Data->MRPTable})
        table->Close();
    if (PVData)
      PVData->PackTable->Close();
  });
  ShowingErrors([] {
    if (!PVData)
      return;
    PVData->Close();
    PVData->DoCompact = true;
    PVData->BackUpDir = HomePath(HomeDir, THomeFile::DataDir);
    PVData->BackCompactRepair();
  });
  ShowingErrors([] { DeleteTemporaryFiles(); });
}
