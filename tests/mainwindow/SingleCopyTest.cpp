// Two real starts of the program on one base folder: the single-copy lock
// and the hand-over between them.
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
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

} // namespace
