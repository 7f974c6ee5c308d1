// StartApplication: every window and data module in its fixed order, the
// tables, the settings, the indexes and the databases, then the message loop.
#include "StartUp.h"

#include "AVL_View.h"
#include "About.h"
#include "BoardView.h"
#include "BuildInfo.h"
#include "Compare.h"
#include "DecalMap.h"
#include "DirSetup.h"
#include "GuardedApplication.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "KiCAD_Test.h"
#include "LIErrors.h"
#include "LabelEngPB.h"
#include "LoopEvents.h"
#include "MainScrn.h"
#include "ModalKeeper.h"
#include "Messages.h"
#include "NewPackName.h"
#include "OptionJob.h"
#include "Options.h"
#include "OutLine.h"
#include "PDFViewer.h"
#include "PV_DMod.h"
#include "PackEditLead.h"
#include "PackEditShape.h"
#include "PackModeless.h"
#include "PackRec.h"
#include "PackageEditEntry.h"
#include "PackageEditor.h"
#include "PartIndex.h"
#include "PartSearch.h"
#include "PickAPackage.h"
#include "PickerLinks.h"
#include "PinPad.h"
#include "PlaceControl.h"
#include "PlaceSequence.h"
#include "PrintOptions.h"
#include "ReNameList.h"
#include "ReNum.h"
#include "ReadGerbers.h"
#include "Reports.h"
#include "RunOnce.h"
#include "StaleWrites.h"
#include "Settings.h"
#include "SrchEngUtils.h"
#include "TW_Data.h"
#include "TarnwickVersion.h"
#include "TrayLabels.h"
#include "UtilFiles.h"
#include "VA4_Import.h"
#include "Wait.h"
#include "XYProcess.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QTextEdit>
#include <QTimer>

#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A control of the main window that a later module may add; skipped while
// it does not exist.
template <class T> T *MainControl(const char *name) {
  return MainForm->findChild<T *>(QLatin1String(name));
}

void SetChecked(const char *name, bool checked) {
  if (auto *box = MainControl<QAbstractButton>(name))
    box->setChecked(checked);
}

void ClearText(const char *name) {
  if (auto *edit = MainControl<QLineEdit>(name))
    edit->clear();
  else if (auto *memo = MainControl<QPlainTextEdit>(name))
    memo->clear();
  else if (auto *text = MainControl<QTextEdit>(name))
    text->clear();
}

void CreateWindows(TStartUpWindows &objects) {
  // Also the question boxes and choosers that no window below creates.
  KeepModalWindowsUp();
  StartUpLog(QStringLiteral("Init MainForm"));
  objects.Make<TMainForm>();
  objects.Make<TPrintOptionForm>();
  objects.Make<TAboutForm>();
  objects.Make<TAboutHotKeyForm>();
  objects.Make<TDirForm>();
  objects.Make<TTrayLabelForm>();
  objects.Make<TPackEditLeadForm>();
  objects.Make<TPackEditShapeForm>();
  objects.Make<TPackModelessForm>();
  objects.MakeGlobal(PVData);
  objects.Make<TPackRename>();
  objects.Make<TLabelEngPB>();
  objects.Make<TPackageEditForm>();
  objects.Make<TPackageEditEntry>();
  objects.Make<TPinPadForm>();
  objects.Make<TWaitForm>();
  objects.Make<TKiCADForm>();
  objects.Make<TPDFViewForm>();
  StartUpLog(QStringLiteral("Init SearchForm"));
  objects.Make<TSearchForm>();
  StartUpLog(QStringLiteral("Init OptionForm"));
  objects.Make<TOptionForm>();
  StartUpLog(QStringLiteral("Init CompareForm"));
  objects.Make<TCompareForm>();
  StartUpLog(QStringLiteral("Init TW_Data"));
  objects.MakeGlobal(TW_Data);
  StartUpLog(QStringLiteral("Init RenumForm1"));
  objects.Make<TReNumForm1>();
  StartUpLog(QStringLiteral("Init VA4Form"));
  objects.Make<TPV4_Form>();
  StartUpLog(QStringLiteral("Init DecalMapForm"));
  objects.Make<TDecalMapForm>();
  StartUpLog(QStringLiteral("Init BoardForm"));
  objects.Make<TBoardForm>();
  StartUpLog(QStringLiteral("Init EYEditForm"));
  objects.Make<TXYEditForm>();
  StartUpLog(QStringLiteral("Init OutlineForm"));
  objects.Make<TOutLineForm>();
  StartUpLog(QStringLiteral("Init PlaceControlForm"));
  objects.Make<TPlaceControlForm>();
  StartUpLog(QStringLiteral("Init PlaceSequenceForm"));
  objects.Make<TPlaceSequenceForm>();
  StartUpLog(QStringLiteral("Init PartSearchForm"));
  objects.Make<TPartSearchForm>();
  StartUpLog(QStringLiteral("Init JobOptionForm"));
  objects.Make<TJobOptionForm>();
  StartUpLog(QStringLiteral("Init Read274Form"));
  objects.Make<TRead274Form>();
  StartUpLog(QStringLiteral("Init AboutForm"));
  StartUpLog(QStringLiteral("Init PickPackForm"));
  objects.Make<TPickPackageForm>();
  objects.Make<TPickerLinks>();
  StartUpLog(QStringLiteral("Init PackNameForm"));
  objects.Make<TPackNameForm>();
  StartUpLog(QStringLiteral("Init BuildInfoForm"));
  objects.Make<TBuildInfoForm>();
  StartUpLog(QStringLiteral("Init LIErrorForm"));
  LIErrorsWindow(); // owned by the main window
  for (const char *line : {"Init Packrename", "Init PackModlessForm", "Init PackeditLeadForm",
                           "Init PackEditShapeForm"})
    StartUpLog(QLatin1String(line));
  // The part index names itself after the parts database of the options.
  PartIndexHooks.PartsDatabaseFile = [] { return SystemOptions.PVFile; };
}

void DefineTables() {
  StartUpLog(QStringLiteral("Starting to Open Tables"));
  TW_Data->BOMTable->Close();
  StartUpLog(QStringLiteral("BOM Table Open"));
  PVData->PackTable->Close();
  StartUpLog(QStringLiteral("PackageTable Open"));
  TW_Data->LocalDecals->Close();
  StartUpLog(QStringLiteral("Local Decals Open"));
  TW_Data->DecalMapTable->Close();
  StartUpLog(QStringLiteral("Decal Map Open"));
  TW_Data->AlignTable->Close();
  StartUpLog(QStringLiteral("Align Table Open"));
  TW_Data->UDMTable->Close();
  StartUpLog(QStringLiteral("UDM Table Open"));
  CreateMRPTable(*TW_Data->MRPTable);
  StartUpLog(QStringLiteral("MRP Table Created"));
  ClearText("Memo1");
  BOMArray.clear();
  LineItems.clear();
  CreateBOMTable(*TW_Data->BOMTable);
  StartUpLog(QStringLiteral("BOM Table Created"));
  CreateBOMTable(*TW_Data->TempTable);
  StartUpLog(QStringLiteral("Temp Table Created"));
  CreatePackageTable(*TW_Data->LocalDecals);
  StartUpLog(QStringLiteral("Local Decales Created"));
  CreateAlignTable(*TW_Data->AlignTable);
  StartUpLog(QStringLiteral("Align Table Created"));
  CreateUserDecalMapTable(*TW_Data->UDMTable);
  StartUpLog(QStringLiteral("UDM Table Created"));
  CreateReportTable(*TW_Data->ReportTable);
  StartUpLog(QStringLiteral("Report Table Created"));
  AOTLoaded = false;
  AOTMissingShown = false;
  StartUpLog(QStringLiteral("Tables Open"));
  CreateDecalNameMapTable(*TW_Data->DecalMapTable);
  if (!TW_Data->MRPTable->Active())
    TW_Data->MRPTable->Open();
  StartUpLog(QStringLiteral("Tables Active"));
}

// A printer that is not there now may be back tomorrow (a network printer,
// a laptop away from its desk): the user is told, the setting stays.
void CheckDefaultPrinter() {
  if (DefaultPrinter.isEmpty())
    return;
  if (!PrinterPresent(DefaultPrinter))
    ShowMessage(QStringLiteral("Default Printer: ") + DefaultPrinter +
                QStringLiteral(" Not Found."));
}

QString ReleaseDate() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  if (!program.exists())
    return QString();
  return QLocale::c().toString(program.lastModified(), QStringLiteral("MMM. d, yyyy hh:mm"));
}

// Steps 8 to 29 of the start: everything the main window takes for granted
// at its first showing.
void PrepareRunSteps() {
  StartUpLog(QStringLiteral("Start Indexer Init"));
  LastSaveTime = QDateTime::currentDateTime();
  MainForm->KiCADBtn->setVisible(DeveloperMode());
  const QString released = ReleaseDate();
  if (!released.isEmpty())
    AboutForm->Date->setText(QStringLiteral("Release Date ") + released);
  RefDesMapEdited = false;

  DefineTables();

  LoadStartUpSettings(HomeDir, FreshInstall);

  try {
    PDFViewForm->StorePackPdfDir(AddBackslash(SystemOptions.DefPackPdfDir));
  } catch (const std::exception &e) {
    ShowException(e);
  }
  SystemOptions.RefDesMapFile =
      ResolvePartTypeMapFile(MapStoredPath(SystemOptions.RefDesMapFile), HomeDir,
                             SystemPartTypeListPath(), SystemOptions.PVFile);
  if (CurrentUserName.isEmpty())
    CurrentUserName = GetWindowsUserName();

  IndexersRebuilt = true;
  StartUpLog(QStringLiteral("Opening Indexers"));
  const bool indexesOk = SrchEngOpen(HomePath(HomeDir, THomeFile::DataDir),
                                     ExistingPartsDatabaseSetting(), ForceResync, IndexersRebuilt);
  StartUpLog(indexesOk ? QStringLiteral("Indexers OkToRun") : QStringLiteral("Indexers Not OK"));
  if (IndexersRebuilt)
    ShowMessage(QStringLiteral("Indexers Rebuilt. Allow Resync time to complete."));

  DirForm->DefaultDirCheck();

  for (const char *box : {"InBOM", "InSCH", "InPCB", "PnPColorSelect"})
    SetChecked(box, true);
  MainForm->ApplyAdvDesignMode();

  CheckDefaultPrinter();

  EditJobOptions([](TJobOptions &o) {
    o.InputProc = IPL_FileName;
    o.ONL_Proc = ONL_FileName;
    o.XYRS_Proc = XYRS_FileName;
  });

  PVData->PV_FileNameSet(MapStoredPath(SystemOptions.PVFile));
  PVData->PK_FileNameSet(MapStoredPath(SystemOptions.PackDataFile));
  // Where the exit keeps the backups, for the messages that name them.
  PVData->BackUpDir = HomePath(HomeDir, THomeFile::DataDir);
  if (QFileInfo(PVData->PV_FilePathName).isFile())
    PVData->PV_Connect();
  if (QFileInfo(PVData->PK_FilePathName).isFile())
    PVData->PK_Connect();
  // Said where the user looks, not only in the start-up log.
  for (const QString &problem : PVData->StartProblems())
    ShowMessage(problem);

  StartUpLog(QStringLiteral("Auto Read of PV Data"));
  VA4_Form->show();
  VA4_Form->SynctoPV();
  VA4_Form->hide();
  StartUpLog(QStringLiteral("PVData Read Done"));

  PickPackageForm->show();
  try {
    ResyncPackageIndex(*PVData, [](const QString &count) {
      PickPackageForm->PackCntrSet(count);
      ProcessEventsDroppingInput();
    });
  } catch (const std::exception &e) {
    StartUpLog(QStringLiteral("Package index not synchronised: ") + QString::fromUtf8(e.what()));
  }
  PickPackageForm->hide();

  for (int i = 1; i <= 4; ++i)
    if (auto *item =
            MainControl<QAction>(qPrintable(QStringLiteral("FileName") + QString::number(i))))
      item->setVisible(!item->text().isEmpty());

  EditJobOptions([](TJobOptions &o) { o.RS274D_Mode = SystemOptions.RS274D_Mode; });

  StartUpLog(QStringLiteral("Read of Part Type List."));
  LoadRefDesMap();

  for (const char *field : {"SCHValue", "BOMValue", "Description", "Kelt_PNum", "Package"})
    ClearText(field);
  SetChecked("Stuffed", false);
  if (AdvDesignMode) {
    SetChecked("InPCB", false);
    SetChecked("InSCH", false);
    ClearText("Memo1");
  }

  AutoZoom = false;
  StartUpLog(QStringLiteral("Code Date: ") + AboutForm->Date->text());

  const QString version = GetFileVersionStr();
  CaptionPrefix = MakeCaptionPrefix(version, SystemOptions.PVFile);
  MainForm->setWindowTitle(CaptionPrefix);
  AboutForm->Label1->setText(QStringLiteral("Tarnwick Ver: ") + CaptionVersion(version));
}

// The session's end (SIGTERM, SIGHUP) or Ctrl+C closes the main window by
// its normal path, as the end of a Windows session closes it, so the
// settings are written and the databases backed up.
int signalPipe[2] = {-1, -1};

void SignalToPipe(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void CloseOnSignals(QObject *owner) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
    return;
  auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
    char byte;
    [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
    if (MainForm)
      MainForm->close();
  });
  struct sigaction action {};
  action.sa_handler = SignalToPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT})
    sigaction(signal, &action, nullptr);
}

} // namespace

template <class T> T *TStartUpWindows::Make() {
  T *object = new T();
  objects_.push_back(std::shared_ptr<void>(object, [](void *p) { delete static_cast<T *>(p); }));
  return object;
}

template <class T> void TStartUpWindows::MakeGlobal(T *&instance) {
  instance = new T();
  objects_.push_back(std::shared_ptr<void>(instance, [&instance](void *p) {
    instance = nullptr;
    delete static_cast<T *>(p);
  }));
}

TStartUpWindows::~TStartUpWindows() {
  while (!objects_.empty())
    objects_.pop_back();
}

void TStartUpWindows::Create() {
  CreateWindows(*this);
}

void TStartUpWindows::PrepareRun() {
  PrepareRunSteps();
}

namespace {

QtMessageHandler previousMessageHandler = nullptr;

// The offscreen platform's note that it has no window manager to tell a
// window's size limits to says nothing to whoever runs a batch.
void BatchMessageFilter(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
    return;
  if (previousMessageHandler)
    previousMessageHandler(type, context, text);
}

void InstallBatchMessageFilter() {
  previousMessageHandler = qInstallMessageHandler(BatchMessageFilter);
}

// A batch run (/CSV) needs no display and shows no window: it runs on the
// offscreen platform whatever display the session has, so that it works
// from a script without one and never puts a window up on one.
void ChooseBatchPlatform(int argc, char **argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  if (ScanCommandLine(arguments).Csv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InstallBatchMessageFilter();
  }
}

} // namespace

int StartApplication(int &argc, char **argv) {
  ChooseBatchPlatform(argc, argv);
  TGuardedApplication app(argc, argv);
  TGuardedApplication::SetErrorReporter(&ShowException);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
  // The program's own file chooser everywhere: it asks before a file is
  // written over, with No as the default, whatever the desktop offers.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // Numbers read and written by the C library use "." whatever the user's
  // locale (Qt's own conversions never follow it).
  std::setlocale(LC_NUMERIC, "C");

  // The switches come first: an unattended run must never wait on a box.
  // A relative job name means the folder this start was made in.
  const QStringList arguments =
      AbsoluteArguments(QCoreApplication::arguments().mid(1), QDir::currentPath());
  const TCommandLine commandLine = ScanCommandLine(arguments);
  if (commandLine.Csv)
    SetMessageBatchMode(true);

  HomeDir = BaseFolder();
  // What an earlier run left half-written is older than this.
  const QDateTime started = QDateTime::currentDateTime();

  // One running copy per base folder, settled before any start-up work: the
  // lock first, then the socket, so a second start always finds one or the
  // other and hands over (or waits) instead of starting up beside us. A
  // batch run hands nothing over (the running copy would open the job but
  // never write the bill); it stops instead.
  TInstanceLock instanceLock(InstanceLockPath(HomeDir));
  const QString instanceName = InstanceName(TarnwickClassName, HomeDir);
  QString holder;
  switch (ClaimSingleCopy(instanceLock, instanceName, HandOverId,
                          commandLine.Csv ? QStringList() : arguments, &holder)) {
  case TSingleCopy::First:
    break;
  case TSingleCopy::HeldByOtherUser:
  case TSingleCopy::HeldByUnknown:
    // Nothing is written: the base folder is the other user's until they end.
    if (holder.isEmpty())
      holder = QStringLiteral("a user it does not name");
    ShowMessage(commandLine.Csv
                    ? QStringLiteral("Tarnwick is already running for %1 on the base folder %2; "
                                     "no CSV bill was written.")
                          .arg(holder, QDir::toNativeSeparators(QDir::cleanPath(HomeDir)))
                    : QStringLiteral("Tarnwick is already running for %1 on the base folder %2. "
                                     "Only one copy runs for a base folder; this one ends.")
                          .arg(holder, QDir::toNativeSeparators(QDir::cleanPath(HomeDir))));
    return 1;
  case TSingleCopy::HandedOver:
    if (!commandLine.Csv)
      return 0;
    [[fallthrough]];
  case TSingleCopy::NotHandedOver:
    ShowMessage(commandLine.Csv
                    ? QStringLiteral("Tarnwick is already running; no CSV bill was written.")
                    : QStringLiteral("Tarnwick is already running and did not take the command "
                                     "line: ") +
                          arguments.join(QLatin1Char(' ')));
    return 1;
  }
  // A lock file removed or replaced by hand is made again with who holds it.
  QTimer lockKeeper;
  QObject::connect(&lockKeeper, &QTimer::timeout, [&instanceLock] { instanceLock.KeepHold(); });
  lockKeeper.start(LockKeepingMs);
  // Hand-overs that come during the start wait in the server until the main
  // window is shown.
  TInstanceServer instanceServer(instanceName, HandOverId, nullptr);
  const bool listening = instanceServer.Listen();

  // The log is restarted only by the copy that goes on, emptied in place:
  // one another user of the base folder wrote keeps its owner, group and
  // access (and one closed to this user is left as it is).
  QFile::resize(StartUpLogPath(), 0); // removal: startup-log
  const QDateTime now = QDateTime::currentDateTime();
  StartUpLog(QStringLiteral("Current Time: ") +
             QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
             QLocale::system().toString(now.time(), QLocale::LongFormat));
  if (commandLine.Csv)
    SetMessageBatchMode(true, StartUpLogPath());

  FreshInstall = false;
  switch (FirstStartShuffle(HomeDir)) {
  case TFirstStart::NoIni:
    ShowMessage(QStringLiteral("Could Not Initialize Tarnwick.INI not found. Aborting."));
    return 1;
  case TFirstStart::FreshInstall:
    FreshInstall = true;
    break;
  case TFirstStart::Normal:
    break;
  }
  NameLeftoverWrites(HomeDir, started);
  RemoveEndedRuns();
  WarnOfReadOnlyBaseFolder(HomeDir);

  StartUpLog(QStringLiteral("Start App Init"));
  // The main window's close ends the run, whatever else is open.
  app.setQuitOnLastWindowClosed(false);

  TStartUpWindows windows;
  try {
    windows.Create();
    windows.PrepareRun();
  } catch (const std::exception &e) {
    ShowException(e);
    if (!MainForm || !TW_Data || !PVData)
      return 1;
  }
  MainForm->CommandLine = arguments;
  if (!listening)
    StartUpLog(QStringLiteral("Hand-over from a second start not available"));
  CloseOnSignals(MainForm);
  MainForm->show();
  MainForm->AttachInstanceServer(instanceServer);
  const int loopStatus = QApplication::exec();
  return loopStatus != 0 ? loopStatus : ExitStatus();
}
