// A user keeps copies of jobs, settings, databases and alignment files under
// names of their own beside the originals ("board.qzv.Backup",
// "Sample.db.Before", "line1.aot.Copy01"), some named like the program's
// temporary files ("budget.v2026a.tarnwick-new", "SampleTempX.db"). A start
// of the installed program and a /CSV run keep every one of them byte for
// byte, and so do File > Open and Save beside a job elsewhere: nothing is
// removed by its name; what may be a killed write's is named in the start-up
// log. Files in
// Data/ under names like the program's tables and indexes stay through a
// start, a /CSV run, Rebuild Srch Engines and File > Exit; a job saves
// beside itself when the base folder may not be written.
#include "DecalMap.h"
#include "GlobalData.h"
#include "Messages.h"
#include "RunAsUser.h"
#include "TestSupport.h"
#include "WalkSupport.h"

#include <QPushButton>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// Writes the file with its own contents and makes it two days old.
void Plant(const QString &path, const QDateTime &changed) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  TestSupport::WriteAll(path, "kept by the user: " + path.toUtf8());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
}

QString StartUpLogText(const QString &home) {
  return QString::fromUtf8(TestSupport::ReadAll(home + "/Data/Log_StartUp.txt"));
}

// The installed program started on the job as a user starts it, its main
// window shown with the job read, then closed as the desktop closes it.
bool StartAndClose(const QString &home, const QString &job, QString *why) {
  QTemporaryDir runtime;
  QProcess program;
  PrepareProgram(program, home, runtime.path());
  program.setArguments({job});
  program.start();
  const bool shown = program.waitForStarted(30000) && QTest::qWaitFor(
                                                          [&] {
                                                            return StartUpLogText(home).contains(
                                                                "Reading File: " + job);
                                                          },
                                                          180000);
  program.terminate();
  if (!program.waitForFinished(120000)) {
    program.kill();
    program.waitForFinished(30000);
    *why = QStringLiteral("the start did not end when closed");
    return false;
  }
  if (!shown)
    *why = QStringLiteral("the start never read the job: ") + StartUpLogText(home);
  return shown;
}

// The program installed into the base folder with a job in BOMs/; the job's
// path, "" when either failed.
QString InstallWithJob(const QString &base) {
  QString output;
  const QString job = base + "/BOMs/board.qzv";
  const bool done = TestSupport::InstallIntoHome(base, &output) &&
                    QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job);
  EXPECT_TRUE(done) << output.toStdString();
  return done ? job : QString();
}

TEST(UserCopiesWalk, UserNamedCopiesSurviveAStartAndABatchRun) {
  TestSupport::TempHome home;
  const QString base = QDir(home.Path()).absolutePath();
  const QString job = InstallWithJob(base);
  ASSERT_FALSE(job.isEmpty());

  const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
  const struct {
    const char *Name;
    bool Plain; // not named as what an unfinished write may have left
  } planted[] = {
      {"BOMs/board.qzv.Backup", true},
      {"BOMs/board.qzv.old001", true},
      {"BOMs/board.qzv.Rev2A0", true},
      {"BOMs/board.qzv.2024Q1", true},
      {"BOMs/board.qzv.copy01", true},
      {"BOMs/board.qzv.Saved1", true},
      {"BOMs/Final.qzv.2026v1", true},
      {"BOMs/board.qzv.Pp56Qr", true}, // random-looking: still the user's
      {"Final.qzv.Rev2A0", true},
      {"Data/Sample.db.Before", true},
      {"Data/Sample.db.bak001", true},
      {"Data/Tarnwick.ini.Saved1", true},
      {"Data/Backup/Sample-001.db.Copy01", true},
      {"AOT_Files/line1.aot.Copy01", true},
      {"Data/Tarnwick.ini.Ab12Cd.tarnwick-old", true}, // old contents kept aside
      // Named like the checked writer's temporary files, left by a killed
      // run or the user's: they stay, named in the log.
      {"BOMs/board.qzv.Qw12Er.tarnwick-new", false},
      {"Data/Tarnwick.ini.Zz90aB.tarnwick-new", false},
      {"AOT_Files/line1.aot.X1y2Z3.tarnwick-new", false},
      {"Data/budget.v2026a.tarnwick-new", false},
      // Named as an earlier version's compaction named its copy.
      {"Data/SampleTempX.db", true},
      {"Data/SampleTempX.db-journal", true},
  };
  for (const auto &p : planted)
    Plant(base + '/' + p.Name, twoDaysAgo);

  const auto check = [&](const char *run) {
    SCOPED_TRACE(run);
    const QString log = StartUpLogText(base);
    for (const auto &p : planted) {
      const QString path = base + '/' + p.Name;
      EXPECT_EQ(TestSupport::ReadAll(path), "kept by the user: " + path.toUtf8()) << p.Name;
      // What may be a killed write's is named for the user, once.
      if (!p.Plain) {
        EXPECT_EQ(log.count("Maybe left by an unfinished write, not removed: " + path + "\r\n"), 1)
            << p.Name << log.toStdString();
      }
    }
    for (const char *named : {"BOMs/board.qzv.Pp56Qr", "Data/Tarnwick.ini.Ab12Cd.tarnwick-old",
                              "Data/SampleTempX.db", "Data/SampleTempX.db-journal"})
      EXPECT_TRUE(log.contains("not removed: " + base + '/' + named)) << named << log.toStdString();
  };

  QString why;
  ASSERT_TRUE(StartAndClose(base, job, &why)) << why.toStdString();
  check("start");

  const TBatchRun batch = RunProgram(base, {job, QStringLiteral("/CSV")});
  ASSERT_EQ(batch.ExitCode, 0) << batch.Errors.toStdString();
  check("/CSV run");
}

// A job kept outside the base folder: files beside it named like a killed
// run's temporary files, and the user's copies, stay when the job is opened
// and when it is saved.
TEST(UserCopiesWalk, LeftoversBesideAJobElsewhereStayWhenItIsOpenedOrSaved) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString job = elsewhere.filePath("board.qzv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  QFile::setPermissions(job, QFile::permissions(job) | QFile::WriteOwner);
  const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
  const QString leftover = job + ".Ab12Cd.tarnwick-new";
  const QString bill = elsewhere.filePath("board.csv.Cd34Ef.tarnwick-new");
  const QStringList copies{leftover,
                           bill,
                           elsewhere.filePath("budget.v2026a.tarnwick-new"),
                           job + ".Backup",
                           job + ".Rev2A0",
                           job + ".Ab12Cd.tarnwick-old"};
  for (const QString &path : copies)
    Plant(path, yesterday);

  session.JobAnswers << job;
  ASSERT_TRUE(Trigger("OpenBOM"));
  ASSERT_EQ(JobFileName, job);
  ASSERT_TRUE(Trigger("SaveBtn"));
  for (const QString &path : copies)
    EXPECT_EQ(TestSupport::ReadAll(path), "kept by the user: " + path.toUtf8()) << path.toStdString();
}

// Files a user keeps in Data/ under names the program's tables, attachment
// texts and search indexes could have had.
const char *const UserDataFiles[] = {"Data/DecalMapTable.dmf", "Data/BOMTable.csv",
                                     "Data/LocalDecals.txt",   "Data/ReportTable.pdf",
                                     "Data/attfile_notes.txt", "Data/Customer.jfd",
                                     "Data/Customer.JSD",      "Data/MRPTable.DB"};

void PlantUserDataFiles(const QString &base) {
  for (const char *name : UserDataFiles)
    Plant(base + '/' + name, QDateTime::currentDateTime().addDays(-2));
}

// Each of the user's files byte for byte as planted, but the one named.
void ExpectUserDataFilesKept(const QString &base, const char *after, const QString &except = {}) {
  SCOPED_TRACE(after);
  for (const char *name : UserDataFiles) {
    const QString path = base + '/' + name;
    if (path == except)
      continue;
    EXPECT_TRUE(TestSupport::ReadAll(path) == "kept by the user: " + path.toUtf8())
        << name << (QFileInfo::exists(path) ? " changed" : " gone");
  }
}

TEST(UserCopiesWalk, UserFilesInDataSurviveAStartAndABatchRun) {
  TestSupport::TempHome home;
  const QString base = QDir(home.Path()).absolutePath();
  const QString job = InstallWithJob(base);
  ASSERT_FALSE(job.isEmpty());
  PlantUserDataFiles(base);

  QString why;
  ASSERT_TRUE(StartAndClose(base, job, &why)) << why.toStdString();
  ExpectUserDataFilesKept(base, "start and close");
  const TBatchRun batch = RunProgram(base, {job, QStringLiteral("/CSV")});
  ASSERT_EQ(batch.ExitCode, 0) << batch.Errors.toStdString();
  ExpectUserDataFilesKept(base, "/CSV run");
}

// Edit > Rebuild Srch Engines and File > Exit in the running program; a
// decal map read from the user's file and written from Edit > DecalMap into
// Data/ (where the window opens) under the name of the program's old table,
// and one beside it, stay after the exit as written.
TEST(UserCopiesWalk, UserFilesInDataAndAWrittenDecalMapSurviveRebuildAndExit) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString base = QDir(session.Home()).absolutePath();
  PlantUserDataFiles(base);

  messages.QueueAnswer(mrYes); // "Full Search Engine Rebuild ... Continue?"
  ASSERT_TRUE(Trigger("RebuildSrch"));
  ExpectUserDataFilesKept(base, "Rebuild Srch Engines");
  EXPECT_TRUE(QFileInfo::exists(base + "/Data/PackSrchData.JFD")); // rebuilt

  ASSERT_TRUE(Trigger("DecalMap1"));
  ASSERT_TRUE(DecalMapForm && DecalMapForm->isVisible());
  // The map read from a file of the user's, then written into Data/.
  const QString theirs = base + "/BOMs/theirs.dmf";
  TestSupport::WriteAll(theirs, "R0603  RES0603\r\nC0805  CAP0805\r\n");
  session.FileAnswers << theirs;
  QTest::mouseClick(DecalMapForm->ReadDecalMap, Qt::LeftButton);
  ASSERT_EQ(session.FileChoices.size(), 1u);
  EXPECT_EQ(QDir(session.FileChoices[0].Folder).absolutePath(), base + "/Data"); // the default
  const QStringList maps{base + "/Data/DecalMapTable.dmf", base + "/Data/MyMap.dmf"};
  QList<QByteArray> written;
  for (const QString &map : maps) {
    session.FileAnswers << map;
    if (QFileInfo::exists(map))
      messages.QueueAnswer(mrYes); // "… already exists. Do you want to replace it?"
    QTest::mouseClick(DecalMapForm->WriteDecalMap, Qt::LeftButton);
    written << TestSupport::ReadAll(map);
    EXPECT_TRUE(written.back().contains("RES0603")) << map.toStdString();
  }
  DecalMapForm->close();

  messages.Clear();
  ASSERT_TRUE(Trigger("Exit1"));
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
  for (qsizetype i = 0; i < maps.size(); ++i)
    EXPECT_EQ(TestSupport::ReadAll(maps[i]), written[i]) << maps[i].toStdString();
  // The user chose to write the map over one of their files.
  ExpectUserDataFilesKept(base, "File > Exit", maps[0]);
}

// A shared installation: the base folder belongs to another user and may
// not be written. A job in a folder of the user's own saves there from
// File > Save, and nothing is asked of the base folder.
TEST(UserCopiesWalk, AJobSavesBesideItselfUnderABaseFolderTheUserMayNotWrite) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "running as a second user needs root (setuid in the child)";
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString base = QDir(session.Home()).absolutePath();
  QTemporaryDir own;
  ASSERT_TRUE(own.isValid());
  const QString job = own.filePath("board.qzv");
  const QString original = TestSupport::DataPath("jobfile/job_0.56.qzv");
  ASSERT_TRUE(QFile::copy(original, job));
  session.JobAnswers << job;
  ASSERT_TRUE(Trigger("OpenBOM"));
  ASSERT_EQ(JobFileName, job);
  for (const QString &path : {own.path(), job})
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(job).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
  messages.Clear();

  EXPECT_EQ(TestSupport::RunAsUser(1000, 1000, {1000}, [&] {
              ::alarm(120); // a child that hangs ends
              if (::access(QFile::encodeName(base).constData(), W_OK) == 0)
                return 3; // the base folder must be closed to this user
              const bool triggered = Trigger("SaveBtn");
              if (!triggered || !messages.Texts().isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(messages.Texts().join('|')));
                return 2;
              }
              return 0;
            }),
            0);
  const QByteArray saved = TestSupport::ReadAll(job);
  EXPECT_TRUE(saved.startsWith("*VERSION=")) << saved.left(40).toStdString();
  EXPECT_NE(saved, TestSupport::ReadAll(original)); // written in this version's form
  EXPECT_EQ(QFileInfo(job).ownerId(), 1000u);
  EXPECT_FALSE(QFileInfo::exists(base + "/OutTempBom.QZV"));
}

} // namespace
