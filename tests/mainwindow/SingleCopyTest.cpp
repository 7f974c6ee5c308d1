// Two real starts of the program on one base folder: the single-copy lock
// and the hand-over between them.
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A base folder installed as an installer leaves it, and a private runtime
// folder, so the copies started here meet nobody else's.
class SingleCopyTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(base.isValid() && runtime.isValid());
    for (const char *sub : {"Data", "IntfTools", "BOMs", "AOT_Files"})
      QDir().mkpath(base.filePath(sub));
    QDirIterator it(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"), QDir::Files);
    while (it.hasNext()) {
      it.next();
      QFile::copy(it.filePath(), base.filePath("Data/" + it.fileName()));
    }
    env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNWICK_HOME", base.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
  }
  void TearDown() override {
    for (QProcess *p : {&first, &second})
      End(*p);
  }

  void Start(QProcess &process, const QString &folder, const QStringList &arguments) {
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TARNWICK_BUILD_DIR "/tarnwick"), arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Closes a copy by its normal path (as the end of a session does).
  void End(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
      return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished(10000);
    }
  }

  // The first of the two starts to end (nullptr when both still run).
  QProcess *WaitForOneToEnd() {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired())
      for (QProcess *p : {&first, &second})
        if (p->waitForFinished(25) || p->state() == QProcess::NotRunning)
          return p;
    return nullptr;
  }

  static std::string Output(QProcess &process) {
    return (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
  }

  QString Log() {
    return QString::fromUtf8(TestSupport::ReadAll(base.filePath("Data/Log_StartUp.txt")));
  }

  // Waits until the text shows up in the file of the base folder.
  bool WaitFor(const QString &rel, const QString &text) {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
      if (QString::fromUtf8(TestSupport::ReadAll(base.filePath(rel))).contains(text))
        return true;
      QThread::msleep(50);
    }
    return false;
  }

  QTemporaryDir base;
  QTemporaryDir runtime;
  QProcessEnvironment env;
  QProcess first, second;
};

// Of two starts made close together either may take the lock first; the
// other one must end, and only the copy that runs writes the start-up log.
TEST_F(SingleCopyTest, TwoStartsFiftyMillisecondsApartMakeOneCopy) {
  Start(first, base.path(), {});
  QThread::msleep(50);
  Start(second, base.path(), {});
  QProcess *ended = WaitForOneToEnd();
  ASSERT_NE(ended, nullptr) << "both starts run as copies";
  QProcess &running = ended == &first ? second : first;
  EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(ended->exitCode(), 0) << Output(*ended);
  EXPECT_EQ(running.state(), QProcess::Running);

  ASSERT_TRUE(WaitFor("Data/Log_StartUp.txt", "Code Date: "));
  QThread::msleep(300);
  End(running);
  // One start-up, logged whole by the copy that ran.
  const QString log = Log();
  EXPECT_EQ(log.count("Current Time: "), 1) << log.toStdString();
  EXPECT_EQ(log.count("Start App Init"), 1);
  EXPECT_TRUE(log.contains("Code Date: "));
}

// Whichever start runs, the job named relative to the folder of the start
// that named it is the one read: handed over made absolute, or read there.
TEST_F(SingleCopyTest, RelativeJobNameOpensTheFileWhereItWasGiven) {
  for (const char *folder : {"a", "b"})
    QDir().mkpath(base.filePath(folder));
  const QString wanted = base.filePath("b/job.qzv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), wanted));
  ASSERT_TRUE(
      QFile::copy(TestSupport::DataPath("jobfile/job_0.5.qzv"), base.filePath("a/job.qzv")));

  Start(first, base.filePath("a"), {});
  QThread::msleep(50);
  Start(second, base.filePath("b"), {"job.qzv"});
  QProcess *ended = WaitForOneToEnd();
  ASSERT_NE(ended, nullptr) << "both starts run as copies";
  EXPECT_EQ(ended->exitCode(), 0) << Output(*ended);

  EXPECT_TRUE(WaitFor("InBomLog.txt", "Loading: " + wanted))
      << TestSupport::ReadAll(base.filePath("InBomLog.txt")).toStdString();
  End(ended == &first ? second : first);
  EXPECT_EQ(Log().count("Current Time: "), 1);
}

// Two starts of one user made with different temporary folders and no
// session runtime folder: the second finds the first at once and hands its
// job over.
TEST_F(SingleCopyTest, ASecondStartWithAnotherTmpdirFindsTheFirst) {
  QTemporaryDir tempA, tempB;
  ASSERT_TRUE(tempA.isValid() && tempB.isValid());
  const QString job = base.filePath("BOMs/job.qzv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  env.remove("XDG_RUNTIME_DIR");
  env.insert("TMPDIR", tempA.path());
  Start(first, base.path(), {});
  ASSERT_TRUE(WaitFor("Data/Log_StartUp.txt", "Code Date: "));

  env.insert("TMPDIR", tempB.path());
  QElapsedTimer clock;
  clock.start();
  Start(second, base.path(), {job});
  ASSERT_TRUE(second.waitForFinished(25000)) << "the second start waited for nobody";
  EXPECT_EQ(second.exitCode(), 0) << Output(second);
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_TRUE(WaitFor("InBomLog.txt", "Loading: " + job))
      << TestSupport::ReadAll(base.filePath("InBomLog.txt")).toStdString();
}

// The run folder of a copy killed with SIGKILL (holding its job's
// attachment text) is removed by the same user's next start.
TEST_F(SingleCopyTest, AKilledRunsFolderIsRemovedAtTheNextStart) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  env.insert("TMPDIR", temp.path());
  QByteArray jobBytes = TestSupport::ReadAll(TestSupport::DataPath("jobfile/job_0.56.qzv"));
  jobBytes.insert(jobBytes.lastIndexOf("*END"),
                  "*\r\n*ATTACHEDFILE*  \"notes.txt\"  \"notes\"\r\n" +
                      QByteArray("the job's notes").toBase64() + "\r\n*\r\n");
  const QString job = base.filePath("BOMs/notes.qzv");
  TestSupport::WriteAll(job, jobBytes);
  const auto runFolders = [&] {
    return QDir(temp.path()).entryList({"tarnwick-run-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
  };
  Start(first, base.path(), {job});
  ASSERT_TRUE(WaitFor("Data/Log_StartUp.txt", "Reading File: " + job));
  const QDeadlineTimer made(30000);
  while (runFolders().isEmpty() && !made.hasExpired())
    QThread::msleep(50);
  const QStringList left = runFolders();
  ASSERT_EQ(left.size(), 1);
  first.kill();
  first.waitForFinished(10000);
  ASSERT_TRUE(QFileInfo::exists(temp.filePath(left[0])));

  Start(second, base.path(), {});
  ASSERT_TRUE(WaitFor("Data/Log_StartUp.txt", "Start App Init"));
  const QDeadlineTimer removed(30000);
  while (QFileInfo::exists(temp.filePath(left[0])) && !removed.hasExpired())
    QThread::msleep(50);
  EXPECT_FALSE(QFileInfo::exists(temp.filePath(left[0])));
  EXPECT_EQ(second.state(), QProcess::Running) << Output(second);
}

// A batch run says what it has to say and nothing of the offscreen
// platform's, which has no window manager to tell window sizes to.
TEST_F(SingleCopyTest, ABatchRunPrintsNoPlatformNotes) {
  const QString job = base.filePath("BOMs/job.qzv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  Start(first, base.path(), {job, "/CSV"});
  ASSERT_TRUE(first.waitForFinished(120000));
  const std::string output = Output(first);
  EXPECT_EQ(first.exitCode(), 0) << output;
  EXPECT_TRUE(QFileInfo::exists(base.filePath("BOMs/job.csv"))) << output;
  EXPECT_EQ(output.find("propagateSizeHints"), std::string::npos) << output;
}

} // namespace
