// The installed program run as a script runs it: "tarnwick job.qzv /CSV"
// from a terminal without a display (over ssh, in a build job), or on a
// desktop session whose display it must not use. It writes the bill, ends
// with 0 or 1 and a printed reason, and leaves the user's settings byte for
// byte. Another user's bill it may not write is refused for what it is: a
// permission, not a file in use.
#include "TestSupport.h"
#include "WalkSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using WalkSupport::RunProgram;
using WalkSupport::TRunOptions;

// A display number with no X server behind it.
QString UnusedDisplay() {
  for (int n = 977;; ++n)
    if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
        !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
      return QStringLiteral(":%1").arg(n);
}

class BatchRunWalk : public ::testing::Test {
protected:
  void SetUp() override {
    QString output;
    ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
    base = QDir(home.Path()).absolutePath() + u'/';
    job = base + QStringLiteral("BOMs/board.qzv");
    bill = base + QStringLiteral("BOMs/board.csv");
    ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  }

  TestSupport::TempHome home;
  QString base, job, bill;
};

TEST_F(BatchRunWalk, NeedsNoDisplayAndLeavesTheSettingsAsTheyWere) {
  // The first start after the installation finishes it.
  const WalkSupport::TBatchRun first = RunProgram(home.Path(), {job, QStringLiteral("/CSV")});
  ASSERT_EQ(first.ExitCode, 0) << first.Errors.toStdString();
  const QString settings = base + QStringLiteral("Data/Tarnwick.ini");
  const QByteArray before = TestSupport::ReadAll(settings);
  ASSERT_FALSE(before.isEmpty());
  ASSERT_FALSE(before.contains(QFile::encodeName(job)));

  const QString display = UnusedDisplay();
  const struct {
    const char *Name;
    std::function<void(QProcessEnvironment &)> Environment;
  } cases[] = {
      {"no display and no platform",
       [](QProcessEnvironment &env) {
         for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
           env.remove(name);
       }},
      {"a display it must not use",
       [&](QProcessEnvironment &env) {
         env.remove("QT_QPA_PLATFORM");
         env.remove("WAYLAND_DISPLAY");
         env.insert("DISPLAY", display);
       }},
      {"a Wayland display it must not use",
       [](QProcessEnvironment &env) {
         env.remove("QT_QPA_PLATFORM");
         env.remove("DISPLAY");
         env.insert("WAYLAND_DISPLAY", "tarnwick-no-such-display");
       }},
      {"a platform the user set",
       [&](QProcessEnvironment &env) {
         env.insert("QT_QPA_PLATFORM", "xcb");
         env.insert("DISPLAY", display);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(bill);
    const WalkSupport::TBatchRun run =
        RunProgram(home.Path(), {job, QStringLiteral("/CSV")}, TRunOptions{c.Environment, {}});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(ReadTextLines(bill).value(0).startsWith(QStringLiteral("Find#,Count,Ref_Des")));
    EXPECT_EQ(TestSupport::ReadAll(settings), before);
  }

  // A job that is not there: status 1 and the reason printed.
  const WalkSupport::TBatchRun missing = RunProgram(
      home.Path(), {base + QStringLiteral("BOMs/missing.qzv"), QStringLiteral("/CSV")},
      TRunOptions{cases[0].Environment, {}});
  EXPECT_EQ(missing.ExitCode, 1) << missing.Errors.toStdString();
  EXPECT_TRUE(missing.Errors.contains(QStringLiteral("no CSV bill was written")))
      << missing.Errors.toStdString();
  EXPECT_EQ(TestSupport::ReadAll(settings), before);
}

// Another user's bill, readable but not writable: status 1, the system's
// reason, and their bill as it was.
TEST_F(BatchRunWalk, AnotherUsersReadOnlyBillIsRefusedForWhatItIs) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "running as a second user needs root (setuid in the child)";
  ASSERT_EQ(RunProgram(home.Path(), {job, QStringLiteral("/CSV")}).ExitCode, 0); // finishes the install
  ASSERT_EQ(::chmod(QFile::encodeName(home.Path()).constData(), 0755), 0);
  QProcess chown;
  chown.start("chown", {"-R", "1000:1000", home.Path()});
  ASSERT_TRUE(chown.waitForFinished(60000) && chown.exitCode() == 0);
  TestSupport::WriteAll(bill, "their bill\r\n");
  ASSERT_EQ(::chown(QFile::encodeName(bill).constData(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(bill).constData(), 0644), 0);

  const WalkSupport::TBatchRun run =
      RunProgram(home.Path(), {job, QStringLiteral("/CSV")}, TRunOptions{{}, std::pair{1000u, 1000u}});
  EXPECT_EQ(run.ExitCode, 1) << run.Errors.toStdString();
  EXPECT_TRUE(run.Errors.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
      << run.Errors.toStdString();
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("In Use"))) << run.Errors.toStdString();
  EXPECT_EQ(TestSupport::ReadAll(bill), "their bill\r\n");
}

// A job that carries a script as an assembly note (assembly notes open by
// themselves as installed): a batch run writes the bill and hands nothing to
// the desktop, asks nothing about it and unpacks no copy of it.
TEST_F(BatchRunWalk, OpensNoAssemblyNote) {
  QByteArray bytes = TestSupport::ReadAll(job);
  ASSERT_TRUE(bytes.endsWith("*END\r\n"));
  bytes.insert(bytes.size() - 6, "*\r\n*ATTACHEDFILE*  \"_note.sh\"  \"No Description\"\r\n" +
                                     QByteArray("#!/bin/sh\necho run\n").toBase64() + "\r\n*\r\n");
  TestSupport::WriteAll(job, bytes);
  ASSERT_EQ(RunProgram(home.Path(), {job, QStringLiteral("/CSV")}).ExitCode, 0); // finishes the install
  ASSERT_TRUE(ReadTextLines(base + QStringLiteral("Data/Tarnwick.ini")).contains("AutoAsmNotes=1"));

  const WalkSupport::TBatchRun run = RunProgram(home.Path(), {job, QStringLiteral("/CSV")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("_note.sh"))) << run.Errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("AttachedFiles/_note.sh")));
  EXPECT_FALSE(TestSupport::ReadAll(base + QStringLiteral("Data/Log_StartUp.txt")).contains("Open Asm Note"));
  EXPECT_TRUE(ReadTextLines(bill).value(0).startsWith(QStringLiteral("Find#,Count,Ref_Des")));
}

} // namespace
