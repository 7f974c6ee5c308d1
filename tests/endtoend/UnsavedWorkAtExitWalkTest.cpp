// A shop's installation where working copies of attached files cannot be
// made (a read-only base folder, or one where another user's folder stands
// in the way, and a system temporary folder the user may not write): a user
// opens a job with two attachments, changes a part number and takes it with
// UpDate. File > Exit and the window's close box each ask whether to save
// the changed job; Cancel keeps the program and the change; Yes saves the
// job, with no error box after it, and the program closes.
#include "GlobalData.h"
#include "LineItemEditor.h"
#include "Messages.h"
#include "RunAsUser.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "WalkSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace WalkSupport;

constexpr uid_t User = 1000, OtherUser = 1001;

// The sample job carrying two attached files.
void WriteJobWithTwoAttachments(const QString &path) {
  QByteArray job = TestSupport::ReadAll(TestSupport::DataPath("jobfile/job_0.56.qzv"));
  QByteArray attached;
  for (const char *name : {"notes.txt", "drawing.pdf"})
    attached += QByteArray("*\r\n*ATTACHEDFILE*  \"") + name + "\"  \"a file\"\r\n" +
                QByteArray("content of ").append(name).toBase64() + "\r\n";
  job.insert(job.lastIndexOf("*END"), attached + "*\r\n");
  TestSupport::WriteAll(path, job);
}

QString PartNumberOf(const QString &ref) {
  TDataTable &t = *TW_Data->BOMTable;
  if (!t.Active())
    return QString(); // the program has closed
  return t.Locate(QStringLiteral("RefStr"), {ref}) ? t.FieldByName("PartNum").AsString()
                                                    : QString();
}

enum class TBlocked { ReadOnlyBaseFolder, OtherUsersFolder };

// The walk proper, as the user; 0 when it went as it should.
int ExitAsksAsTheUser(const QString &job, const QString &closedTemp) {
  ::alarm(240); // a child that hangs ends
  QTemporaryDir runtime; // made while the temporary folder is still open
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  qputenv("TMPDIR", QFile::encodeName(closedTemp));
  TMessageRecorder messages;
  const TJobFileDialogHook previous =
      SetJobFileDialogHook([&](const TJobFileDialog &) { return job; });
  auto run = Start();
  const QByteArray before = TestSupport::ReadAll(job);
  if (!Trigger("OpenBOM") || JobFileName != job || MainForm->AttachedList.size() != 2)
    return 4;
  // A part number changed by hand and taken with UpDate.
  TDataTable &t = *TW_Data->BOMTable;
  t.First();
  const QString ref = t.FieldByName("RefStr").AsString();
  MainForm->MainTree->expandAll();
  ClickPart(ref);
  UserInput::Type(MainForm->LineItemEditBox->Kelt_PNum, "HAND-1");
  QTest::mouseClick(MainForm->LineItemEditBox->UpDateButton, Qt::LeftButton);
  if (PartNumberOf(ref) != "HAND-1" || !JobModified)
    return 5;

  const auto asked = [&messages] {
    return messages.Texts().count(QStringLiteral("QZV has changed. Do you want to Save?"));
  };
  // Exit, then the close box: each asks; Cancel (the default) keeps all.
  messages.Clear();
  Trigger("Exit1");
  const bool exitAsked = asked() == 1 && MainForm->isVisible();
  messages.Clear();
  TestSupport::QueueUserClose(MainForm->windowHandle());
  TestSupport::DeliverQueuedInput();
  QCoreApplication::processEvents();
  const bool closeAsked = asked() == 1 && MainForm->isVisible();
  const bool kept = PartNumberOf(ref) == "HAND-1" && JobModified &&
                    TestSupport::ReadAll(job) == before;
  std::fprintf(stderr, "%s\n", qPrintable(messages.Texts().join("\n|")));

  // Yes: saved, nothing said after the save, and the program closes.
  messages.Clear();
  messages.QueueAnswer(mrYes);
  TestSupport::QueueUserClose(MainForm->windowHandle());
  TestSupport::DeliverQueuedInput();
  QCoreApplication::processEvents();
  const QStringList afterYes = messages.Texts();
  std::fprintf(stderr, "%s\n", qPrintable(afterYes.join("\n|")));
  const bool closed = !MainForm->isVisible();
  const bool saved = TestSupport::ReadAll(job) != before;
  run.reset();
  SetJobFileDialogHook(previous);
  if (!exitAsked)
    return 6;
  if (!closeAsked)
    return 7;
  if (!kept)
    return 8;
  // The question, then only what the close says of the shop's read-only
  // files: nothing of working copies after the save.
  if (afterYes.value(0) != QStringLiteral("QZV has changed. Do you want to Save?") ||
      !afterYes.filter("working copies", Qt::CaseInsensitive).isEmpty() ||
      !afterYes.filter("AttachedFiles").isEmpty() || !afterYes.filter("Open User Files").isEmpty())
    return 9;
  if (!closed || !saved)
    return 10;
  return 0;
}

void AskBeforeExitWhenWorkingCopiesCannotBeMade(TBlocked how) {
  // Installed, and its first start made by its owner (a bill written).
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  const QString base = QDir(home.Path()).absolutePath();
  ASSERT_NO_FATAL_FAILURE(FirstStartByOwner(base));
  if (how == TBlocked::ReadOnlyBaseFolder) {
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
  } else {
    // A base folder the users share, where the folder of this user's
    // working copies was made by another user.
    const passwd *entry = ::getpwuid(User);
    const QString login = entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name)
                                                  : QStringLiteral("Unknown");
    const QString theirs = base + "/AttachedFiles/" + login;
    ASSERT_TRUE(QDir().mkpath(theirs));
    for (const QString &folder : {base, base + "/Data", base + "/AttachedFiles"})
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), OtherUser, OtherUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0755), 0);
  }

  QTemporaryDir own, closed;
  ASSERT_TRUE(own.isValid() && closed.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(closed.path()).constData(), 0555), 0);
  const QString job = own.filePath("board.qzv");
  WriteJobWithTwoAttachments(job);
  for (const QString &path : {own.path(), job})
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), User, User), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(job).constData(), 0644), 0);

  EXPECT_EQ(TestSupport::RunAsUser(User, User, {User},
                                   [&] { return ExitAsksAsTheUser(job, closed.path()); }),
            0);
  ::chmod(QFile::encodeName(closed.path()).constData(), 0755);
}

class UnsavedWorkAtExitWalk : public ::testing::TestWithParam<TBlocked> {};

TEST_P(UnsavedWorkAtExitWalk, ExitAndTheCloseBoxAskWhenWorkingCopiesCannotBeMade) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "running as a second user needs root (setuid in the child)";
  // The walk starts the program from scratch: a copy of the test program
  // that ran nothing before it, whatever earlier tests of this one left.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TBlocked how = GetParam();
  EXPECT_EXIT(
      {
        AskBeforeExitWhenWorkingCopiesCannotBeMade(how);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Blocked, UnsavedWorkAtExitWalk,
                         ::testing::Values(TBlocked::ReadOnlyBaseFolder,
                                           TBlocked::OtherUsersFolder),
                         [](const auto &info) {
                           return info.param == TBlocked::ReadOnlyBaseFolder
                                      ? std::string("ReadOnlyBaseFolder")
                                      : std::string("OtherUsersFolder");
                         });

} // namespace
