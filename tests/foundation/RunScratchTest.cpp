// The run's scratch folder: what a killed run left behind is removed by the
// same user's next start once that run's process is provably gone, but for
// working copies that hold changes, which are named.
#include "RunScratch.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray Sha256(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A run in a process of its own with its folder in the temporary folder
// given: it writes its scratch files and working copies (and changes those
// named in changed after noting them), then waits to be killed or released.
class TRun {
public:
  TRun(const QString &temp, const QStringList &copies, const QStringList &changed) {
    if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      qputenv("TMPDIR", QFile::encodeName(temp));
      const QString folder = RunScratchFolder();
      TestSupport::WriteAll(RunScratchPath("Job1/AttFile_0.txt"), "dGV4dA==\r\n");
      for (const QString &name : copies) {
        const QString copy = folder + RunCopiesFolder + name;
        QDir().mkpath(QFileInfo(copy).absolutePath());
        TestSupport::WriteAll(copy, "as written: " + name.toUtf8());
        NoteRunCopy(copy, Sha256("as written: " + name.toUtf8()));
        if (changed.contains(name))
          TestSupport::WriteAll(copy, "changed by the user");
      }
      const QByteArray name = QFile::encodeName(folder);
      [[maybe_unused]] const auto sent = ::write(ready_[1], name.constData(), name.size());
      ::close(ready_[1]);
      char end;
      [[maybe_unused]] const auto got = ::read(release_[0], &end, 1);
      ::_exit(0);
    }
    ::close(ready_[1]);
    char buffer[4096];
    ssize_t n = 0;
    while (pid_ > 0 && (n = ::read(ready_[0], buffer, sizeof buffer)) > 0)
      folder_ += QFile::decodeName(QByteArray(buffer, int(n)));
  }
  ~TRun() {
    Kill();
    for (int fd : {ready_[0], release_[0], release_[1]})
      ::close(fd);
  }
  void Kill() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const QString &Folder() const { return folder_; }

private:
  int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
  pid_t pid_ = -1;
  QString folder_;
};

} // namespace

TEST(RunScratch, AKilledRunsFolderIsRemovedAtTheNextStart) {
  QTemporaryDir temp;
  TRun killed(temp.path(), {"notes.txt", "2/notes.txt"}, {});
  ASSERT_TRUE(QFileInfo(killed.Folder()).isDir());
  TRun running(temp.path(), {"spec.pdf"}, {});
  ASSERT_TRUE(QFileInfo(running.Folder()).isDir());
  // A folder of that name the program did not make (no record) stays.
  const QString foreign = temp.filePath("tarnwick-run-foreign");
  ASSERT_TRUE(QDir().mkpath(foreign));
  ::chmod(QFile::encodeName(foreign).constData(), 0700);
  TestSupport::WriteAll(foreign + "/keep.txt", "not ours");

  killed.Kill();
  EXPECT_TRUE(RemoveEndedRunFolders(temp.path()).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(killed.Folder()));
  EXPECT_TRUE(QFileInfo::exists(running.Folder() + "AttachedFiles/spec.pdf"));
  EXPECT_TRUE(QFileInfo::exists(foreign + "/keep.txt"));
}

// A working copy the user changed and did not take back (or one the run
// did not note) is kept where it is and named; everything else goes.
TEST(RunScratch, AKilledRunsChangedCopiesAreKeptAndNamed) {
  QTemporaryDir temp;
  TRun killed(temp.path(), {"same.txt", "edited.txt"}, {"edited.txt"});
  ASSERT_TRUE(QFileInfo(killed.Folder()).isDir());
  TestSupport::WriteAll(killed.Folder() + "AttachedFiles/unnoted.txt", "made while the run died");
  killed.Kill();
  QStringList kept = RemoveEndedRunFolders(temp.path());
  kept.sort();
  EXPECT_EQ(kept, (QStringList{killed.Folder() + "AttachedFiles/edited.txt",
                               killed.Folder() + "AttachedFiles/unnoted.txt"}));
  EXPECT_EQ(TestSupport::ReadAll(killed.Folder() + "AttachedFiles/edited.txt"), "changed by the user");
  EXPECT_FALSE(QFileInfo::exists(killed.Folder() + "AttachedFiles/same.txt"));
  EXPECT_FALSE(QFileInfo::exists(killed.Folder() + "Job1/AttFile_0.txt"));
  // Named again at each start until the user has taken care of them.
  EXPECT_EQ(RemoveEndedRunFolders(temp.path()).size(), 2);
}

// Another user's run folder is never touched, whatever its record says
// (here root's start finds a killed run's folder of another user).
TEST(RunScratch, AnotherUsersRunFolderStays) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as another user needs root";
  QTemporaryDir temp;
  TRun killed(temp.path(), {"notes.txt"}, {});
  ASSERT_TRUE(QFileInfo(killed.Folder()).isDir());
  killed.Kill();
  ASSERT_EQ(QProcess::execute("chown", {"-R", "1001:100", killed.Folder()}), 0);
  EXPECT_TRUE(RemoveEndedRunFolders(temp.path()).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(killed.Folder() + "AttachedFiles/notes.txt"));
}
