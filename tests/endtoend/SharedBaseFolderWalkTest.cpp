// Two users of one shop on one base folder shared through their group
// (setgid, group "users", umask 002). One copy runs for the folder whoever
// starts it: the second user's start is refused, naming the first, and
// writes nothing. Two copies forced to run beside each other keep their
// attachments and package edits apart; what one user makes there the other
// may write; a save asks before it replaces a job changed on disk.
#include "AttachedFiles.h"
#include "BuildInfo.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "Messages.h"
#include "RunOnce.h"
#include "RunScratch.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "WalkSupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace WalkSupport;

constexpr uid_t FirstUser = 1000, SecondUser = 1001;
constexpr gid_t Users = 100;

// The umask of the shop's users while a test runs.
class TGroupUmask {
public:
  TGroupUmask() : previous_(::umask(002)) {}
  ~TGroupUmask() { ::umask(previous_); }

private:
  mode_t previous_;
};

// The base folder made a folder of the group and the program installed into
// it as its users install it.
bool InstallShared(const QString &base, QString *why) {
  for (const QString &folder : {base, base + "/Data"}) {
    const QByteArray name = QFile::encodeName(folder);
    if (::chown(name.constData(), 0, Users) != 0 || ::chmod(name.constData(), 02775) != 0) {
      *why = "cannot share " + folder;
      return false;
    }
  }
  return TestSupport::InstallIntoHome(base, why);
}

TRunOptions AsSecondUser() {
  TRunOptions options;
  options.User = std::pair<uid_t, gid_t>{SecondUser, Users};
  return options;
}

// Every file and folder below the base folder with what a write changes.
std::map<QString, QString> Snapshot(const QString &base) {
  std::map<QString, QString> files;
  QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    files[path] = QStringLiteral("%1 %2 %3:%4 %5.%6")
                      .arg(st.st_mode, 0, 8)
                      .arg(st.st_size)
                      .arg(st.st_uid)
                      .arg(st.st_gid)
                      .arg(st.st_mtim.tv_sec)
                      .arg(st.st_mtim.tv_nsec);
  }
  return files;
}

QString LogText(const QString &base) {
  return QString::fromUtf8(TestSupport::ReadAll(base + "/Data/Log_StartUp.txt"));
}

// The installed program started by a user on the job, running until it goes.
class TUserCopy {
public:
  TUserCopy(const QString &base, uid_t uid, const QString &job) : base_(base) {
    ::chown(QFile::encodeName(runtime_.path()).constData(), uid, Users);
    PrepareProgram(program_, base, runtime_.path());
    program_.setChildProcessModifier([uid] {
      const gid_t groups[] = {Users};
      if (::setgroups(1, groups) != 0 || ::setgid(Users) != 0 || ::setuid(uid) != 0)
        ::_exit(90);
    });
    program_.setArguments({job});
    program_.start();
    running_ = program_.waitForStarted(30000) &&
               QTest::qWaitFor([&] { return LogText(base).contains("Reading File: " + job); },
                               180000);
  }
  ~TUserCopy() {
    program_.terminate();
    if (!program_.waitForFinished(120000)) {
      program_.kill();
      program_.waitForFinished(30000);
    }
  }
  bool Running() const { return running_; }
  QString Log() { return LogText(base_) + QString::fromUtf8(program_.readAllStandardError()); }

private:
  QString base_;
  QTemporaryDir runtime_;
  QProcess program_;
  bool running_ = false;
};

// A job as one made elsewhere carries it: the sample job with the assembly
// note "_asm.txt" holding that text.
void WriteJobWithNote(const QString &path, const QByteArray &note) {
  QByteArray job = TestSupport::ReadAll(TestSupport::DataPath("jobfile/job_0.56.qzv"));
  job.insert(job.lastIndexOf("*END"),
             "*\r\n*ATTACHEDFILE*  \"_asm.txt\"  \"assembly note\"\r\n" + note.toBase64() +
                 "\r\n*\r\n");
  TestSupport::WriteAll(path, job);
  ::chmod(QFile::encodeName(path).constData(), 0664);
}

// Two users of the shared base folder open, one after the other, a job whose
// assembly note has the same name: each gets the working copy of their own
// job, made with their umask, and neither copy stands in the base folder,
// where it would keep the other user out.
TEST(SharedBaseFolderWalk, TwoUsersEachOpenAJobWithAnAttachmentOfTheSameName) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as two users needs root";
  const TGroupUmask umask;
  TestSupport::TempHome home;
  const QString base = QDir(home.Path()).absolutePath();
  QString why;
  ASSERT_TRUE(InstallShared(base, &why)) << why.toStdString();
  const struct {
    uid_t User;
    const char *Job;
    QByteArray Note;
  } turns[] = {{FirstUser, "one.qzv", "notes of the first user's job"},
               {SecondUser, "two.qzv", "notes of the second user's job"},
               {FirstUser, "one.qzv", "notes of the first user's job"}};
  for (const auto &turn : turns) {
    SCOPED_TRACE(turn.Job);
    const QString job = base + "/BOMs/" + turn.Job;
    WriteJobWithNote(job, turn.Note);
    TUserCopy copy(base, turn.User, job);
    ASSERT_TRUE(copy.Running()) << copy.Log().toStdString();
    const QString opened = "Open Asm Note: ";
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogText(base).contains(opened); }, 60000))
        << copy.Log().toStdString();
    const QString log = LogText(base);
    const qsizetype at = log.indexOf(opened) + opened.size();
    const QString note = log.mid(at, log.indexOf('\r', at) - at).trimmed();
    EXPECT_FALSE(note.startsWith(base)) << note.toStdString();
    EXPECT_EQ(TestSupport::ReadAll(note), turn.Note);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(note).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, turn.User);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_FALSE(log.contains("Cannot write")) << log.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(base + "/AttachedFiles/_asm.txt"));
}

TEST(SharedBaseFolderWalk, TheSecondUsersStartIsRefusedNamingTheFirstAndWritesNothing) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as two users needs root";
  const TGroupUmask umask;
  TestSupport::TempHome home;
  const QString base = QDir(home.Path()).absolutePath();
  QString why;
  ASSERT_TRUE(InstallShared(base, &why)) << why.toStdString();
  // What is installed may be written by the group.
  for (const char *installed : {"Data/Tarnwick_Dist.ini", "BOMs", "Data/PackData.db"}) {
    const QFileInfo info(base + '/' + installed);
    EXPECT_EQ(info.groupId(), Users) << installed;
    EXPECT_TRUE(info.permissions() & QFile::WriteGroup) << installed;
  }
  const QString job = base + "/BOMs/board.qzv";
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  ASSERT_EQ(::chmod(QFile::encodeName(job).constData(), 0664), 0);

  {
    TUserCopy first(base, FirstUser, job);
    ASSERT_TRUE(first.Running()) << first.Log().toStdString();
    struct stat lock {};
    ASSERT_EQ(::stat(QFile::encodeName(base + "/Tarnwick.lock").constData(), &lock), 0);
    EXPECT_EQ(lock.st_gid, Users);
    EXPECT_EQ(lock.st_mode & 0777, 0664u);

    // The first copy may still finish its start after the job is read
    // (indexes, the log): the base folder is compared once it stands still.
    std::map<QString, QString> before = Snapshot(base);
    QElapsedTimer still;
    still.start();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          std::map<QString, QString> now = Snapshot(base);
          if (now != before) {
            before = std::move(now);
            still.restart();
          }
          return still.elapsed() >= 3000;
        },
        180000)) << "the first copy never left the base folder alone";
    const QString named =
        "Tarnwick is already running for " + UserName(FirstUser) + " on the base folder ";
    for (const QStringList &arguments : {QStringList{job, "/CSV"}, QStringList{job}, QStringList{}}) {
      SCOPED_TRACE(arguments.join(' ').toStdString());
      const TBatchRun second =
          RunProgram(base, arguments, AsSecondUser());
      EXPECT_EQ(second.ExitCode, 1) << second.Errors.toStdString();
      EXPECT_TRUE(second.Errors.contains(named)) << second.Errors.toStdString();
      EXPECT_EQ(arguments.contains("/CSV"), second.Errors.contains("no CSV bill was written"));
    }
    EXPECT_EQ(Snapshot(base), before);
    EXPECT_FALSE(QFileInfo::exists(base + "/BOMs/board.csv"));
  }

  // Once the first user's copy has ended, the second user's start runs. The
  // start-up log is begun anew in the file as it was: still the first
  // user's, open to the group.
  {
    QFile log(base + "/Data/Log_StartUp.txt");
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("the first run's last line\r\n");
  }
  const TBatchRun second =
      RunProgram(base, {job, "/CSV"}, AsSecondUser());
  EXPECT_EQ(second.ExitCode, 0) << second.Errors.toStdString();
  EXPECT_TRUE(QFileInfo::exists(base + "/BOMs/board.csv"));
  const QFileInfo log(base + "/Data/Log_StartUp.txt");
  EXPECT_EQ(log.ownerId(), FirstUser);
  EXPECT_EQ(log.groupId(), Users);
  EXPECT_TRUE(log.permissions() & QFile::WriteGroup);
  EXPECT_FALSE(LogText(base).contains("the first run's last line")) << "the log was not begun anew";
  EXPECT_TRUE(LogText(base).contains("Reading File: " + job));
}

// The contents of the attachments a job file holds, in its order.
QList<QByteArray> AttachmentsInJobFile(const QString &job) {
  QList<QByteArray> found;
  bool inside = false;
  QByteArray text;
  for (const QString &line : ReadTextLines(job)) {
    if (line.startsWith("*ATTACHEDFILE*")) {
      inside = true;
      text.clear();
    } else if (inside && line.startsWith('*')) {
      found << QByteArray::fromBase64(text);
      inside = false;
    } else if (inside) {
      text += line.trimmed().toLatin1();
    }
  }
  return found;
}

// A job of the session with one attachment of that text, saved as the file.
void SaveJobWithAttachment(TWalkSession &session, const QString &job, const QByteArray &text) {
  const QString notes = HomePath(THomeFile::BOMsDir) + QFileInfo(job).baseName() + "-notes.txt";
  TestSupport::WriteAll(notes, text);
  MainForm->New1->trigger();
  DropFiles({notes});
  ASSERT_EQ(MainForm->AttachedList.size(), 1);
  session.JobAnswers << job;
  MainForm->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, job);
  ASSERT_EQ(AttachmentsInJobFile(job), QList<QByteArray>{text});
}

// A second copy started beside the session (the lock file taken away by
// hand) reads job B with its attachment and ends; the session's job A keeps
// its own attachment through the other's read and its exit, and saves it.
TEST(SharedBaseFolderWalk, TwoCopiesForcedToRunKeepTheirAttachmentsApart) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString base = QDir(session.Home()).absolutePath();
  const QString jobA = HomePath(THomeFile::BOMsDir) + "A.qzv";
  const QString jobB = HomePath(THomeFile::BOMsDir) + "B.qzv";
  ASSERT_NO_FATAL_FAILURE(SaveJobWithAttachment(session, jobB, "JOB B: beta notes, customer Zenith"));
  ASSERT_NO_FATAL_FAILURE(SaveJobWithAttachment(session, jobA, "JOB A: alpha notes"));
  messages.Clear();

  QFile::remove(InstanceLockPath(base));
  const TBatchRun other = RunProgram(base, {jobB, "/CSV"});
  ASSERT_EQ(other.ExitCode, 0) << other.Errors.toStdString();

  ASSERT_TRUE(Trigger("SaveBtn"));
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(AttachmentsInJobFile(jobA), QList<QByteArray>{"JOB A: alpha notes"});
  EXPECT_EQ(AttachmentsInJobFile(jobB), QList<QByteArray>{"JOB B: beta notes, customer Zenith"});
  // Nothing of either run under a fixed name in the shared Data folder.
  for (const char *name : {"Data/AttFile_0.txt", "Data/PackageEditorIn.txt",
                           "Data/PackageEditorOut.txt", "Data/PackageView.txt"})
    EXPECT_FALSE(QFileInfo::exists(base + '/' + name)) << name;
}

// A job another copy saved since it was opened here: Save asks, No first,
// and No writes nothing; Yes replaces it, and the next save asks no more.
TEST(SharedBaseFolderWalk, ASaveAsksBeforeReplacingAJobChangedOnDisk) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString job = HomePath(THomeFile::BOMsDir) + "shared.qzv";
  ASSERT_NO_FATAL_FAILURE(SaveJobWithAttachment(session, job, "TW2 EDIT"));
  session.JobAnswers << job;
  ASSERT_TRUE(Trigger("OpenBOM"));
  ASSERT_EQ(JobFileName, job);

  // The other copy's save: its own contents, under the same name.
  const QByteArray theirs = TestSupport::ReadAll(job).replace("TW2", "TW3");
  TestSupport::WriteAll(job + ".theirs", theirs);
  ASSERT_TRUE(QFile::rename(job + ".theirs", job) || (QFile::remove(job) && QFile::rename(job + ".theirs", job)));

  const QString question = "The job file was changed on disk since it was opened or last saved "
                           "here (by another copy of Tarnwick or another program):\n\r" +
                           job + "\n\rReplace it with the job shown here?";
  messages.Clear();
  messages.QueueAnswer(mrNo);
  ASSERT_TRUE(Trigger("SaveBtn"));
  ASSERT_EQ(messages.Messages().size(), 1u) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(messages.Messages()[0].Text, question);
  EXPECT_EQ(messages.Messages()[0].DefaultButton, unsigned(mbNo));
  EXPECT_EQ(TestSupport::ReadAll(job), theirs);

  messages.Clear();
  messages.QueueAnswer(mrYes);
  ASSERT_TRUE(Trigger("SaveBtn"));
  EXPECT_EQ(messages.Texts(), QStringList{question});
  EXPECT_EQ(AttachmentsInJobFile(job), QList<QByteArray>{"TW2 EDIT"});

  messages.Clear();
  ASSERT_TRUE(Trigger("SaveBtn"));
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
}

// A second start hands a job over while Board Information is open: the
// hand-over waits until that window is closed, and its Ok acts on the job
// it was opened for.
TEST(SharedBaseFolderWalk, AHandOverWaitsUntilNoWindowIsModal) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString jobA = HomePath(THomeFile::BOMsDir) + "A.qzv";
  const QString jobB = HomePath(THomeFile::BOMsDir) + "B.qzv";
  for (const QString &job : {jobA, jobB})
    ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  session.JobAnswers << jobA;
  ASSERT_TRUE(Trigger("OpenBOM"));
  ASSERT_EQ(JobFileName, jobA);
  ASSERT_FALSE(JobModified);
  messages.Clear();

  ASSERT_TRUE(Trigger("PartStatus1")); // Board > Board Info
  ASSERT_TRUE(BuildInfoForm && BuildInfoForm->isVisible());
  QSignalSpy fired(MainForm->MsgTimer, &QTimer::timeout);
  MainForm->WMCopyData({jobB});
  // The hand-over's turn came, twice, with the window open: nothing done.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired.count() >= 2; }, 30000));
  EXPECT_EQ(JobFileName, jobA);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();

  UserInput::Click(BuildInfoForm->OKBtn);
  EXPECT_FALSE(BuildInfoForm->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return JobFileName == jobB; }, 30000));
}

// A new description of an attachment, written with UpDate, is a change of
// the job: File > New asks before it drops it.
TEST(SharedBaseFolderWalk, ANewAttachmentDescriptionMarksTheJobChanged) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString job = HomePath(THomeFile::BOMsDir) + "described.qzv";
  ASSERT_NO_FATAL_FAILURE(SaveJobWithAttachment(session, job, "notes"));
  ASSERT_FALSE(JobModified);

  QTreeWidgetItem *node = MainForm->MainTree->topLevelItem(1);
  ASSERT_TRUE(node);
  ClickNode(node);
  ASSERT_EQ(MainForm->SelectedAttachment, 0);
  QLineEdit *description = MainForm->LineItemEditBox->Description;
  UserInput::Type(description, "Customer drawing rev B");
  QTest::mouseClick(MainForm->LineItemEditBox->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(AttachmentDescription(MainForm->AttachedList, 0), "Customer drawing rev B");
  EXPECT_TRUE(JobModified);

  messages.Clear();
  messages.QueueAnswer(mrCancel);
  MainForm->New1->trigger();
  EXPECT_EQ(messages.Texts(), QStringList{"QZV has changed. Do you want to SAVE?"});
  EXPECT_EQ(JobFileName, job);
}

} // namespace
