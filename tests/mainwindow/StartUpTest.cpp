#include "StartUp.h"

#include "AOT.h"
#include "AttachedFiles.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "OptionJob.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PluginHost.h"
#include "RunOnce.h"
#include "RunScratch.h"
#include "Settings.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/mount.h>
#include <xcb/xcb.h>

using TestSupport::ReadAll;
using TestSupport::TempHome;
using TestSupport::WriteAll;

namespace {

QString Home(const TempHome &home) {
  return home.Path() + QLatin1Char('/');
}

void Put(const TempHome &home, const QString &rel, const QByteArray &text) {
  QDir().mkpath(QFileInfo(home.File(rel)).absolutePath());
  WriteAll(home.File(rel), text);
}

bool Exists(const TempHome &home, const QString &rel) {
  return QFileInfo::exists(home.File(rel));
}

// Files under the names of tables an earlier version kept on disk: this
// one keeps its tables in memory, so whatever is there is the user's.
const char *const StoredTables[] = {"Data/PackageTable.DB", "Data/DecalMapTable.DB",
                                    "Data/MRPTable.DB"};

} // namespace

TEST(StartUp, FirstStartKeepsLiveFilesAndMovesDistributedOnes) {
  TempHome home;
  Put(home, "Data/Tarnwick.ini", "[Defaults]\r\nStartUpCount=6\r\n");
  Put(home, "Data/Tarnwick_Dist.ini", "[Defaults]\r\nStartUpCount=0\r\nAdvDesignMode=1\r\n");
  Put(home, "Data/Part_Type_List.txt", "mine");
  Put(home, "Data/_Dist_Part_Type_List.txt", "shipped list");
  Put(home, "Data/_Dist_IPC7351Rules.txt", "shipped rules");
  for (const char *table : StoredTables)
    Put(home, table, "x");

  ASSERT_EQ(FirstStartShuffle(Home(home)), TFirstStart::FreshInstall);
  EXPECT_EQ(ReadAll(home.File("Data/Tarnwick_ini_old.txt")), "[Defaults]\r\nStartUpCount=6\r\n");
  EXPECT_FALSE(Exists(home, "Data/Tarnwick_Dist.ini"));
  EXPECT_EQ(ReadAll(home.File("Data/Part_Type_List.txt")), "mine");
  EXPECT_TRUE(Exists(home, "Data/_Dist_Part_Type_List.txt")); // stays where it was
  EXPECT_EQ(ReadAll(home.File("Data/IPC7351Rules.txt")), "shipped rules");
  EXPECT_FALSE(Exists(home, "Data/_Dist_IPC7351Rules.txt"));
  for (const char *table : StoredTables)
    EXPECT_EQ(ReadAll(home.File(table)), "x") << table;

  // The old ini is read over the new one: its values win, the new one's
  // other keys stay.
  ResetSettingTargets();
  AdvDesignMode = false;
  LoadStartUpSettings(Home(home), true);
  EXPECT_EQ(StartUpCount, 7);
  EXPECT_TRUE(AdvDesignMode);
}

TEST(StartUp, WithoutAnyIniTheStartStops) {
  TempHome home;
  for (const char *table : StoredTables)
    Put(home, table, "x");
  EXPECT_EQ(FirstStartShuffle(Home(home)), TFirstStart::NoIni);
  for (const char *table : StoredTables)
    EXPECT_EQ(ReadAll(home.File(table)), "x") << table;

  Put(home, "Data/Tarnwick.ini", "[Defaults]\r\n");
  EXPECT_EQ(FirstStartShuffle(Home(home)), TFirstStart::Normal);
  for (const char *table : StoredTables)
    EXPECT_EQ(ReadAll(home.File(table)), "x") << table;
}

TEST(StartUp, CommandLineScan) {
  struct TCase {
    QStringList Args;
    bool Csv;
    bool Spn;
    QString Part;
  };
  const TCase cases[] = {
      {{}, false, false, {}},
      {{"job.qzv"}, false, false, {}},
      {{"/CSV"}, false, false, {}}, // the first argument is the file
      {{"/SPN", "123"}, false, false, {}},
      {{"job.qzv", "/csv"}, true, false, {}}, // any letter case
      {{"job.qzv", "/Spn", "123"}, false, true, "123"},
      {{"job.qzv", "junk", "/CSV", "/spn", "A 1"}, true, true, "A 1"},
      {{"job.qzv", "/SPN"}, false, true, {}},
  };
  for (const TCase &c : cases) {
    const TCommandLine line = ScanCommandLine(c.Args);
    EXPECT_EQ(line.FileArg, c.Args.value(0)) << c.Args.join(' ').toStdString();
    EXPECT_EQ(line.Csv, c.Csv) << c.Args.join(' ').toStdString();
    EXPECT_EQ(line.Spn, c.Spn) << c.Args.join(' ').toStdString();
    EXPECT_EQ(line.SpnPartNumber, c.Part) << c.Args.join(' ').toStdString();
  }
}

TEST(StartUp, PendingCommandKeepsBlanksAndTakesOnlyUpperCaseSpn) {
  const QString path = QStringLiteral("/home/me/my jobs/board, rev B.qzv");
  struct TCase {
    QStringList Rest;
    QString Part;
  };
  const TCase cases[] = {
      {{}, {}},
      {{"/SPN", "123-45"}, "123-45"},
      {{"/spn", "123"}, {}}, // a second start must write it in upper case
      {{"/CSV"}, {}},        // never a batch run from a hand-over
  };
  for (const TCase &c : cases) {
    const TPendingCommand command = SplitPendingCommand(MakePendingCommand(path, c.Rest));
    EXPECT_EQ(command.FileName, path);
    EXPECT_EQ(command.SelectPN, c.Part) << c.Rest.join(' ').toStdString();
  }
  EXPECT_TRUE(SplitPendingCommand(QString()).FileName.isEmpty());
}

TEST(StartUp, CaptionFromVersionAndPartsDatabase) {
  EXPECT_EQ(MakeCaptionPrefix("4.0.0.388", "C:\\Tarnwick\\Data\\Sample.MDB"),
            "Tarnwick Ver: 4.0.0 Build: 388 DB: Sample  ");
  EXPECT_EQ(MakeCaptionPrefix("1.0.0.0", "/srv/parts/Stock.v2.db"),
            "Tarnwick Ver: 1.0.0 Build: 0 DB: Stock.v2  ");
  EXPECT_EQ(MakeCaptionPrefix("1.0.0.0", ""), "Tarnwick Ver: 1.0.0 Build: 0 DB: None  ");
  EXPECT_EQ(CaptionVersion("4.0.0.388"), "4.0.0");
  EXPECT_EQ(CaptionVersion("1.2"), "1.2"); // no build number this short
  EXPECT_EQ(CaptionBuild("1.2"), "");
}

TEST(StartUp, PartTypeMapFallbacks) {
  TempHome home;
  const QString base = Home(home);
  const QString dataList = base + "Data/Part_Type_List.txt";
  const QString system = base + "etc/Part_Type_List.txt";
  const QString pv = base + "parts/Stock.db";
  const QString beside = base + "parts/RefDesMapping.txt";
  const QString mine = base + "mine.txt";
  Put(home, "mine.txt", "x");

  EXPECT_EQ(ResolvePartTypeMapFile(mine, base, system, pv), mine);
  EXPECT_EQ(ResolvePartTypeMapFile(base + "gone.txt", base, system, pv), dataList);
  EXPECT_EQ(ResolvePartTypeMapFile(QString(), base, system, QString()), dataList);
  Put(home, "etc/Part_Type_List.txt", "x");
  EXPECT_EQ(ResolvePartTypeMapFile(mine, base, system, pv), system);
  Put(home, "parts/RefDesMapping.txt", "x");
  EXPECT_EQ(ResolvePartTypeMapFile(mine, base, system, pv), beside);
}

TEST(StartUp, ReminderAtTheFirstFifthAndEleventhStart) {
  EXPECT_EQ(ReminderText(0), "PLEASE Read the Manual.");
  EXPECT_EQ(ReminderText(1), "PLEASE Read the Manual.");
  EXPECT_EQ(ReminderText(5), "You Read the Manual, Right?");
  EXPECT_EQ(ReminderText(11), "If you did not read the Manual then there is no Hope");
  for (int count : {2, 4, 6, 10, 12})
    EXPECT_TRUE(ReminderText(count).isEmpty()) << count;
}

// A base folder that cannot be written never stores the start count: the
// reminder counts as shown for the user's session once it was shown, per
// base folder; where the count is stored it follows the count alone.
TEST(StartUp, TheReminderIsShownOnceWhenTheStartCountCannotBeStored) {
  QTemporaryDir runtime; // private to this user, as the runtime folder is
  ASSERT_TRUE(runtime.isValid());
  const QString first = ReminderMarkerPath(runtime.path(), QStringLiteral("/srv/tarnwick"));
  const QString other = ReminderMarkerPath(runtime.path(), QStringLiteral("/srv/other"));
  ASSERT_FALSE(first.isEmpty());
  EXPECT_NE(first, other);
  EXPECT_TRUE(first.startsWith(runtime.path() + '/'));

  for (int start = 1; start <= 3; ++start) { // a stored count: every start decides
    EXPECT_TRUE(ReminderDue(true, first)) << start;
    NoteReminderShown(true, first);
  }
  EXPECT_FALSE(QFileInfo::exists(first));

  EXPECT_TRUE(ReminderDue(false, first));
  NoteReminderShown(false, first);
  EXPECT_TRUE(QFileInfo::exists(first));
  for (int start = 2; start <= 4; ++start)
    EXPECT_FALSE(ReminderDue(false, first)) << start;
  EXPECT_TRUE(ReminderDue(false, other)); // another base folder has its own
  // A runtime folder that others may enter holds no marker of ours.
  QTemporaryDir open;
  ASSERT_TRUE(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther));
  EXPECT_TRUE(ReminderMarkerPath(open.path(), QStringLiteral("/srv/tarnwick")).isEmpty());
}

TEST(StartUp, CloseQueryDecisions) {
  struct TCase {
    const char *Name;
    bool OpenFiles;
    bool Modified, AlignModified, AlignOn, AutoAlign;
    std::vector<TModalResult> Answers;
    bool SaveWorks;
    bool CanClose;
    int Saves, AlignSaves;
    bool AlignLoadedAfter;
    int Questions;
  };
  const TCase cases[] = {
      {"nothing to ask", false, false, false, false, false, {}, true, true, 0, 0, true, 0},
      {"open files kept", true, false, false, false, false, {mrNo}, true, false, 0, 0, true, 1},
      {"open files ignored", true, false, false, false, false, {mrYes}, true, true, 0, 0, true, 1},
      {"save yes", false, true, false, false, false, {mrYes}, true, true, 1, 0, true, 1},
      {"save failed", false, true, false, false, false, {mrYes}, false, false, 1, 0, true, 1},
      {"save no", false, true, false, false, false, {mrNo}, true, true, 0, 0, true, 1},
      {"save cancel", false, true, false, false, false, {mrCancel}, true, false, 0, 0, true, 1},
      {"align off", false, false, true, false, false, {}, true, true, 0, 0, true, 0},
      {"align auto", false, false, true, true, true, {}, true, true, 0, 1, true, 0},
      {"align yes", false, false, true, true, false, {mrYes}, true, true, 0, 1, true, 1},
      {"align no", false, false, true, true, false, {mrNo}, true, true, 0, 0, false, 1},
      {"align cancel", false, false, true, true, false, {mrCancel}, true, false, 0, 0, true, 1},
      {"cancel skips align",
       false,
       true,
       true,
       true,
       false,
       {mrCancel},
       true,
       false,
       0,
       0,
       true,
       1},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    JobModified = c.Modified;
    AOTModified = c.AlignModified;
    AOTEnabled = c.AlignOn;
    AutoAOT = c.AutoAlign;
    AOTLoaded = true;
    int saves = 0, alignSaves = 0, updates = 0;
    TCloseQueryActions actions;
    actions.UserFileUpdate = [&] { ++updates; };
    actions.Save = [&] {
      ++saves;
      if (c.SaveWorks)
        JobModified = false;
    };
    actions.OpenAttachments = [&] { return c.OpenFiles ? QStringLiteral("a.xls\n\rb.doc") : QString(); };
    actions.SaveAOTFile = [&] {
      ++alignSaves;
      return true;
    };
    TMessageRecorder recorder;
    for (TModalResult answer : c.Answers)
      recorder.QueueAnswer(answer);
    EXPECT_EQ(
        CloseQuery("Job.AOT", actions),
        c.CanClose);
    EXPECT_EQ(saves, c.Saves);
    EXPECT_EQ(alignSaves, c.AlignSaves);
    EXPECT_EQ(AOTLoaded, c.AlignLoadedAfter);
    EXPECT_EQ(int(recorder.Messages().size()), c.Questions);
    EXPECT_EQ(updates, c.OpenFiles && c.Answers.front() == mrNo ? 0 : 1);
  }
  JobModified = AOTModified = AOTEnabled = AOTLoaded = false;
}

// The shut-down removes the working files this run wrote, by the paths it
// wrote them to, and nothing else: not a file of the same kind of name the
// user keeps, not one an earlier run left.
TEST(StartUp, ShutDownRemovesOnlyTheWorkingFilesThisRunWrote) {
  TempHome home;
  HomeDir = Home(home);
  const QStringList users{"OutTempBom.QZV", "Data/BOMTable.DB", "Data/BOMTable.csv",
                          "Data/ATTFile_1.txt", "Data/attfile_notes.txt", "Data/WebDecals.DB",
                          "Data/DecalMapTable.dmf", "Data/ReportTable.pdf", "Data/Tarnwick.ini",
                          "Data/AttFile_7.txt"};
  for (const QString &rel : users)
    Put(home, rel, "the user's");
  WriteCsvFieldCols(QStringLiteral("\"Ref\""));
  QStringList list;
  Put(home, "notes.txt", "notes");
  ASSERT_TRUE(AttachUserFile(list, home.File("notes.txt")));
  const QString scratch = RunScratchFolder();
  ASSERT_TRUE(QFileInfo::exists(scratch + "AttFile_0.txt"));

  DeleteTemporaryFiles();
  EXPECT_FALSE(Exists(home, "IntfTools/CSV_Filed_Cols.txt"));
  EXPECT_FALSE(QFileInfo::exists(scratch)); // the run's scratch folder, by its name
  for (const QString &rel : users)
    EXPECT_EQ(ReadAll(home.File(rel)), "the user's") << rel.toStdString();

  // A second exit finds nothing of its own to remove.
  Put(home, "IntfTools/CSV_Filed_Cols.txt", "the user's");
  DeleteTemporaryFiles();
  EXPECT_EQ(ReadAll(home.File("IntfTools/CSV_Filed_Cols.txt")), "the user's");
}

TEST(StartUp, SecondStartHandsOverPathWithBlanks) {
  TempHome home;
  Put(home, "my jobs/board A.qzv", "job");
  const QString job = home.File("my jobs/board A.qzv");
  const QString className =
      QStringLiteral("Halvern.Tarnwick.Test.%1").arg(QCoreApplication::applicationPid());

  TMainForm form;
  ASSERT_TRUE(form.StartInstanceServer(className));
  // The hand-over starts the message timer, which may fire while events are
  // processed below: the job is caught from the start.
  QStringList opened;
  const TMainFormHooks saved = MainFormHooks;
  MainFormHooks.LoadJob = [&](const QString &file) { opened << file; };
  JobModified = false;
  std::atomic<int> first{-1};
  std::thread second([&] {
    first = IsFirstInstance(className, HandOverId, true, {job, "/SPN", "PN-7"}) ? 1 : 0;
  });
  const QDeadlineTimer deadline(10000);
  while (first < 0 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  second.join();
  EXPECT_EQ(first, 0); // handed over: the second start ends
  if (opened.isEmpty()) {
    EXPECT_TRUE(form.MsgTimer->isActive());
    form.MsgTimerTimer();
  }
  MainFormHooks = saved;
  EXPECT_EQ(opened, QStringList{job});
  EXPECT_EQ(PendingSelectPN, "PN-7");
  PendingSelectPN.clear();
}

TEST(StartUp, PendingFileMissingOrChangesKept) {
  TMainForm form;
  QStringList opened;
  const TMainFormHooks saved = MainFormHooks;
  // A load that succeeds: the job it read holds no change.
  MainFormHooks.LoadJob = [&](const QString &file) {
    opened << file;
    JobModified = false;
  };
  MainFormHooks.Save = [] {}; // a save that does not happen

  TMessageRecorder recorder;
  form.WMCopyData({"/nowhere/job.qzv"});
  form.MsgTimerTimer();
  EXPECT_EQ(recorder.Texts(), QStringList{"File Name Not Found: /nowhere/job.qzv"});

  TempHome home;
  Put(home, "job.qzv", "job");
  JobModified = true;
  recorder.Clear();
  recorder.QueueAnswer(mrYes);
  form.WMCopyData({home.File("job.qzv")});
  form.MsgTimerTimer();
  EXPECT_TRUE(opened.isEmpty()); // the unsaved job stays open
  EXPECT_EQ(recorder.Messages().size(), 1u);

  recorder.QueueAnswer(mrNo);
  form.WMCopyData({home.File("job.qzv")});
  form.MsgTimerTimer();
  EXPECT_EQ(opened, QStringList{home.File("job.qzv")});
  EXPECT_FALSE(JobModified);
  MainFormHooks = saved;
}

TEST(StartUp, ShutDownWritesSettingsBacksUpAndCleansUp) {
  TempHome home;
  QDir().mkpath(home.File("Data"));
  const QString pk = home.File("Data/PackData.db");
  TestSupport::ExecSql(pk, "VACUUM");
  Put(home, "Data/BOMTable.DB", "x");
  HomeDir = Home(home);
  WriteCsvFieldCols(QStringLiteral("\"Ref\"")); // a working file of this run
  ResetSettingTargets();
  StartUpCount = 4;

  TTW_Data twData;
  TW_Data = &twData;
  TPVData pvData;
  PVData = &pvData;
  pvData.PK_FileNameSet(pk);
  ASSERT_TRUE(pvData.PK_Connect());
  {
    TMainForm form;
    TMessageRecorder recorder;
    form.FormClose();
  }
  PVData = nullptr;
  TW_Data = nullptr;

  EXPECT_TRUE(ReadAll(home.File("Data/Tarnwick.ini")).contains("StartUpCount=4"));
  EXPECT_TRUE(Exists(home, "Data/Backup/PackData-001.db"));
  EXPECT_FALSE(pvData.PKDataConnection.Connected());
  EXPECT_EQ(ReadAll(home.File("Data/BOMTable.DB")), "x"); // not the program's
  EXPECT_FALSE(Exists(home, "IntfTools/CSV_Filed_Cols.txt"));
}

// On a fresh installation with alignment on: a decal@package key longer than
// the alignment table holds is refused with a message, and closing the
// program still writes the alignment file with the other new entries (the
// save reads the file first, which a cut key used to make fail for good).
TEST(StartUp, InstalledAlignmentFileRefusesAnOverLongKeyAndStillSaves) {
  TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();

  HomeDir = Home(home);
  ResetSettingTargets();
  ASSERT_EQ(FirstStartShuffle(HomeDir), TFirstStart::FreshInstall);
  LoadStartUpSettings(HomeDir, true);
  const QString aot = MapStoredPath(DefaultAOT);
  ASSERT_EQ(aot, home.File("AOT_Files/Default.AOT"));
  WriteAll(aot, "VERSION  1.0\r\n*ALIGN*\r\nOLD@PKG 1 2 90\r\n*END*\r\n*UDM*\r\n\"OLD\"   \"PKG\"\r\n*END*\r\n");

  TTW_Data twData;
  TW_Data = &twData;
  CreateAlignTable(*twData.AlignTable);
  CreateUserDecalMapTable(*twData.UDMTable);
  const QString longKey = QString(80, QChar('D')) + "@" + QString(60, QChar('P'));
  {
    TMainForm form;
    TJobOptionForm jobOptions;
    jobOptions.AlignFileName->setText(aot);
    AOTEnabled = true;
    TMessageRecorder recorder;
    SetDecalAlignment(longKey, 10, 0, 0, 0, "T");
    SetDecalAlignment("R0603@RES0603", 5, 5, 0, 90, "T");
    EXPECT_TRUE(SetUserDecalMap("R0603", "RES0603"));
    EXPECT_EQ(recorder.Texts(),
              QStringList{"Alignment Not Saved. Name Longer Than 120 Characters: " + longKey});
    form.FormClose();
    EXPECT_EQ(recorder.Texts().size(), 1);
  }
  AOTEnabled = false;
  TW_Data = nullptr;

  const QStringList lines = ReadTextLines(aot);
  auto hasLineStarting = [&](const QString &start) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(start); });
  };
  EXPECT_TRUE(hasLineStarting("OLD@PKG ")) << lines.join("|").toStdString();
  EXPECT_TRUE(hasLineStarting("R0603@RES0603 "));
  EXPECT_TRUE(lines.contains("\"OLD\"   \"PKG\""));
  EXPECT_TRUE(lines.contains("\"R0603\"   \"RES0603\""));
  EXPECT_FALSE(hasLineStarting("DDDD"));
}

namespace {

// A window manager that is still starting: it has taken the requests to put
// windows on the screen (SubstructureRedirect on the root window) and answers
// none of them; then it is gone, and the requests it took are lost with it.
// Played through libxcb, which Qt's display plug-in has loaded already.
class TStartingWindowManager {
public:
  TStartingWindowManager() {
    library_ = ::dlopen("libxcb.so.1", RTLD_NOW);
    if (!library_)
      return;
    const auto connect = Fn<xcb_connection_t *(const char *, int *)>("xcb_connect");
    const auto setup = Fn<const xcb_setup_t *(xcb_connection_t *)>("xcb_get_setup");
    const auto roots = Fn<xcb_screen_iterator_t(const xcb_setup_t *)>("xcb_setup_roots_iterator");
    const auto change = Fn<xcb_void_cookie_t(xcb_connection_t *, xcb_window_t, uint32_t,
                                             const void *)>("xcb_change_window_attributes_checked");
    const auto check =
        Fn<xcb_generic_error_t *(xcb_connection_t *, xcb_void_cookie_t)>("xcb_request_check");
    disconnect_ = Fn<void(xcb_connection_t *)>("xcb_disconnect");
    if (!connect || !setup || !roots || !change || !check || !disconnect_)
      return;
    connection_ = connect(nullptr, nullptr);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t *error =
        check(connection_, change(connection_, roots(setup(connection_)).data->root,
                                  XCB_CW_EVENT_MASK, &mask));
    taken_ = !error;
    std::free(error);
  }
  ~TStartingWindowManager() {
    Release();
    if (library_)
      ::dlclose(library_);
  }
  TStartingWindowManager(const TStartingWindowManager &) = delete;
  TStartingWindowManager &operator=(const TStartingWindowManager &) = delete;

  bool Taken() const { return taken_; }
  // Gone: what is asked from now on reaches the screen.
  void Release() {
    if (connection_ && disconnect_)
      disconnect_(connection_);
    connection_ = nullptr;
    taken_ = false;
  }

private:
  template <class F> F *Fn(const char *name) {
    return reinterpret_cast<F *>(::dlsym(library_, name));
  }
  void *library_ = nullptr;
  xcb_connection_t *connection_ = nullptr;
  void (*disconnect_)(xcb_connection_t *) = nullptr;
  bool taken_ = false;
};

// Runs on a display of its own with no window manager yet (below). The
// start-up box of a read-only base folder is shown while a window manager
// is starting and swallows the request; it still comes up once the window
// manager has gone on, and the start does not wait for an answer nobody can
// give.
TEST(StartUp, AStartUpBoxComesUpWhileTheWindowManagerStarts) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display of its own";
  TestSupport::TempHome home;
  const QByteArray base = QFile::encodeName(home.File("base"));
  QDir().mkpath(home.File("base"));
  if (::mount("tmpfs", base.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "a read-only base folder needs root to mount a file system";
  TStartingWindowManager manager;
  ASSERT_TRUE(manager.Taken());

  bool exposed = false;
  QElapsedTimer clock;
  clock.start();
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
        box = b;
    if (!box)
      return;
    if (manager.Taken() && clock.elapsed() > 1000)
      manager.Release();
    if (!manager.Taken() && box->windowHandle() && box->windowHandle()->isExposed()) {
      exposed = true;
      watch.stop();
      box->button(QMessageBox::Ok)->click();
    } else if (clock.elapsed() > 30000) {
      watch.stop();
      box->done(QMessageBox::Ok); // never on the screen: end the wait
    }
  });
  watch.start();
  WarnOfReadOnlyBaseFolder(home.File("base"));
  ::umount2(base.constData(), MNT_DETACH);
  EXPECT_TRUE(exposed);
}

TEST(WindowManagerDisplay, AStartUpBoxComesUpWhileTheWindowManagerStarts) {
  const TestSupport::TRealDisplayRun run = TestSupport::RunWithoutWindowManager(
      QStringLiteral("StartUp.AStartUpBoxComesUpWhileTheWindowManagerStarts"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

} // namespace
