// A base folder the user may not write: the start says so once, and the
// files the program keeps there for itself (the read log, the settings,
// its working copies) say nothing more when they cannot be written; a file
// the user asks for is still told about. The reminder to read the manual,
// whose start count cannot be stored there, comes once, not at every start.
#include "GlobalData.h"
#include "Messages.h"
#include "RunAsUser.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "WalkSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace WalkSupport;

// The walk proper; run in a fresh copy of the test program (below).
void SayTheReadOnlyBaseFolderOnce() {
  // Installed, and its first start made by its owner (a bill written).
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  const QString base = QDir(home.Path()).absolutePath();
  ASSERT_NO_FATAL_FAILURE(FirstStartByOwner(base));
  ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);

  QTemporaryDir own;
  ASSERT_TRUE(own.isValid());
  const QString job = own.filePath("board.qzv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  for (const QString &path : {own.path(), job})
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(job).constData(), 0644), 0);

  EXPECT_EQ(TestSupport::RunAsUser(1000, 1000, {1000}, [&] {
              ::alarm(120); // a child that hangs ends
              if (::access(QFile::encodeName(base).constData(), W_OK) == 0)
                return 3; // the base folder must be closed to this user
              // The user's runtime folder, where the reminder is marked as
              // shown: one of this walk's own, gone with it.
              QTemporaryDir runtime;
              qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
              TMessageRecorder messages;
              const TJobFileDialogHook previous =
                  SetJobFileDialogHook([&](const TJobFileDialog &) { return job; });
              WarnOfReadOnlyBaseFolder(HomeDir);
              auto run = Start();
              const bool opened = Trigger("OpenBOM") && JobFileName == job;
              const bool exited = Trigger("Exit1");
              run.reset();
              // The start count cannot be stored: a second start is no
              // first start again, and does not remind once more.
              auto again = Start();
              const bool exitedAgain = Trigger("Exit1");
              again.reset();
              SetJobFileDialogHook(previous);
              const QStringList texts = messages.Texts();
              std::fprintf(stderr, "%s\n", qPrintable(texts.join(QStringLiteral("\n|"))));
              if (!opened || !exited || !exitedAgain)
                return 4;
              if (texts.count(QStringLiteral("PLEASE Read the Manual.")) != 1)
                return 5;
              // The job's own notes and the reminder to read the manual are
              // other causes; every box of this one names the base folder.
              const QStringList ofBase = texts.filter(base);
              if (ofBase.size() != 1 || !ofBase[0].startsWith("Warning: Base Folder Is Read-Only: "))
                return 2;
              return 0;
            }),
            0);
}

TEST(ReadOnlyBaseFolderWalk, StartOpenAndExitSayTheReadOnlyBaseFolderOnce) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "running as a second user needs root (setuid in the child)";
  // The walk starts the program from scratch: a copy of the test program
  // that ran nothing before it, whatever earlier tests of this one left.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SayTheReadOnlyBaseFolderOnce();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
