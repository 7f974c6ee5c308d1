// The one checked writer: a file is replaced whole or not at all, and a
// write the disk cannot take says why in the system's words.
#include "CheckedFile.h"
#include "CheckedTemps.h"

#include "FullDisk.h"
#include "RunAsUser.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TestSupport::ReadAll;
using TestSupport::RunAsUser;
using TestSupport::WriteAll;

QStringList FolderEntries(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

mode_t ModeOf(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

struct TOwner {
  uid_t Uid;
  gid_t Gid;
  mode_t Mode;
  bool operator==(const TOwner &) const = default;
};
std::ostream &operator<<(std::ostream &out, const TOwner &o) {
  return out << o.Uid << ':' << o.Gid << " mode " << std::oct << o.Mode << std::dec;
}

TOwner OwnerOf(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

void SetOwner(const QString &path, const TOwner &o) {
  const QByteArray native = QFile::encodeName(path);
  ASSERT_EQ(::chown(native.constData(), o.Uid, o.Gid), 0);
  ASSERT_EQ(::chmod(native.constData(), o.Mode), 0);
}

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i)
    bytes[i] = char('a' + i % 23);
  return bytes;
}

TEST(CheckedFile, WritesWholeKeepsPermissionsAndFollowsLinks) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  const QString fresh = dir.filePath("fresh.txt");
  const mode_t mask = ::umask(0);
  ::umask(mask);

  // Several writes over the buffer's size, and a header filled in afterwards.
  const QByteArray body = Pattern(300 * 1024);
  {
    TCheckedFile file(fresh);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("HEAD"), 4);
    for (qsizetype at = 0; at < body.size(); at += 70000)
      ASSERT_EQ(file.write(body.mid(at, 70000)), body.mid(at, 70000).size());
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write("head"), 4);
    ASSERT_TRUE(file.Commit()) << file.Reason().toStdString();
  }
  EXPECT_EQ(ReadAll(fresh), "head" + body);
  EXPECT_EQ(ModeOf(fresh), 0666 & ~mask);

  // A replaced file keeps its permissions.
  const QString kept = dir.filePath("kept.txt");
  WriteAll(kept, "old");
  ::chmod(QFile::encodeName(kept).constData(), 0640);
  ASSERT_TRUE(WriteFileChecked(kept, "new"));
  EXPECT_EQ(ReadAll(kept), "new");
  EXPECT_EQ(ModeOf(kept), mode_t(0640));

  // Through a link: the link stays, the file it names is replaced.
  const QString link = dir.filePath("link.txt");
  ASSERT_TRUE(QFile::link(kept, link));
  ASSERT_TRUE(WriteFileChecked(link, "through"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadAll(kept), "through");

  // Dropped, cancelled or never committed: the old file stays, nothing is left.
  for (int way = 0; way < 3; ++way) {
    TCheckedFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    if (way == 0)
      file.Cancel();
    else if (way == 1)
      file.close();
  }
  EXPECT_EQ(ReadAll(kept), "through");

  // Only whole writes.
  TCheckedFile reading(kept);
  EXPECT_FALSE(reading.open(QIODevice::ReadWrite));
  EXPECT_FALSE(reading.Reason().isEmpty());
  EXPECT_FALSE(reading.Commit());

  // A folder that is not there.
  QString reason;
  EXPECT_FALSE(WriteFileChecked(dir.filePath("none/x.txt"), "x", &reason));
  EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(ENOENT)));

  EXPECT_EQ(FolderEntries(folder), QStringList({"fresh.txt", "kept.txt", "link.txt"}));
}

// The disk gives out during the write, small (only the commit writes) or
// large (a write on the way fails): the old file is byte for byte as it
// was, no temporary file is left and the reason is the system's. A real
// full tmpfs where it can be mounted; a file-size limit (with SIGXFSZ
// ignored) everywhere.
TEST(CheckedFile, AFullDiskKeepsTheOldFileAndSaysWhy) {
  const QByteArray old = Pattern(3000);
  const struct {
    const char *Name;
    bool Tmpfs;
    qsizetype Size;
  } cases[] = {{"full tmpfs, small", true, 100},
               {"full tmpfs, large", true, 500 * 1024},
               {"size limit, small", false, 2000},
               {"size limit, large", false, 500 * 1024}};
  int ran = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString folder = dir.filePath("disk");
    QDir().mkpath(folder);
    std::unique_ptr<TestSupport::TFullDisk> disk;
    if (c.Tmpfs) {
      disk = std::make_unique<TestSupport::TFullDisk>(folder, 1 << 20);
      if (!disk->Skipped().isEmpty()) {
        std::printf("[  SKIPPED ] %s: %s\n", c.Name, qPrintable(disk->Skipped()));
        continue;
      }
    }
    const QString path = folder + "/bill.csv";
    WriteAll(path, old);
    const QStringList before = FolderEntries(folder);

    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const struct rlimit previousLimit = limit;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.Tmpfs) {
      ASSERT_TRUE(disk->Fill());
    } else {
      limit.rlim_cur = 1000;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    const QByteArray bytes = Pattern(c.Size);
    TCheckedFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    const qint64 written = file.write(bytes);
    const bool committed = file.Commit();
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(opened);
    EXPECT_EQ(written, c.Size < 64 * 1024 ? c.Size : -1);
    EXPECT_FALSE(committed);
    EXPECT_EQ(file.Reason(), QString::fromLocal8Bit(std::strerror(c.Tmpfs ? ENOSPC : EFBIG)));
    EXPECT_EQ(file.errorString(), file.Reason());
    EXPECT_EQ(ReadAll(path), old);
    QStringList after = FolderEntries(folder);
    if (c.Tmpfs)
      after.removeAll(".filler");
    EXPECT_EQ(after, before);
    ++ran;
  }
  if (ran == 0)
    GTEST_SKIP() << "no way to fill a disk here";
}

// A file shared through a group stays its owner's and the group's whoever
// writes it: user 1000 (groups 1000, 100, 1002) writes a file of user 1001
// and group 100 in place, keeps the group of a file of its own (even under a
// folder whose set-group-id bit would give a new file group 100), and a
// write by root keeps both by handing the new file over.
TEST(CheckedFile, KeepsOwnerGroupAndModeWhoeverWrites) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "writing as a second user needs root (setuid in a child process)";
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = dir.filePath("jobs");
  QDir().mkpath(folder);
  SetOwner(folder, {1001, 100, 02775});
  const struct {
    const char *Name;
    TOwner Before;
    bool ByRoot;
  } cases[] = {
      {"another user's file, group-writable", {1001, 100, 0664}, false},
      {"one's own file of another of one's groups", {1000, 1002, 0640}, false},
      {"one's own file of the folder's group", {1000, 100, 0660}, false},
      {"another user's file, written by root", {1001, 100, 0664}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = folder + "/bill.csv";
    WriteAll(path, "old contents");
    SetOwner(path, c.Before);
    const QByteArray bytes = Pattern(100 * 1024);
    const auto write = [&] { return WriteFileChecked(path, bytes) ? 0 : 1; };
    EXPECT_EQ(c.ByRoot ? write() : RunAsUser(1000, 1000, {1000, 100, 1002}, write), 0);
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(OwnerOf(path), c.Before);
    EXPECT_EQ(FolderEntries(folder), QStringList{"bill.csv"});
    QFile::remove(path);
  }
  // A new file is made as any other: the user's, of the folder's group.
  EXPECT_EQ(RunAsUser(1000, 1000, {1000, 100}, [&] {
              return WriteFileChecked(folder + "/new.csv", "new") ? 0 : 1;
            }),
            0);
  EXPECT_EQ(OwnerOf(folder + "/new.csv").Uid, uid_t(1000));
  EXPECT_EQ(OwnerOf(folder + "/new.csv").Gid, gid_t(100));
}

// Another user's file written in place on a disk that fills up: with no room
// for the new contents, no room for the old ones aside, or room for both but
// not for the file to grow, the file is byte for byte as it was, still
// theirs, with nothing left beside it and the system's reason.
TEST(CheckedFile, AnotherUsersFileOnAFullDiskStaysWholeAndTheirs) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "writing as a second user needs root (setuid in a child process)";
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = dir.filePath("disk");
  QDir().mkpath(folder);
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  SetOwner(folder, {1001, 100, 02775});
  const qint64 page = ::sysconf(_SC_PAGESIZE);
  const QByteArray old = Pattern(page - 100);    // one page
  const QByteArray bytes = Pattern(2 * page - 100); // two pages
  const struct {
    const char *Name;
    qint64 Room;
  } cases[] = {{"no room", 0},
               {"room for the new contents only", 2 * page},
               {"room for the new and the old contents, none to grow", 3 * page}};
  const QString path = folder + "/bill.csv";
  WriteAll(path, old);
  SetOwner(path, {1001, 100, 0664});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(disk.Fill(c.Room));
    const int got = RunAsUser(1000, 1000, {1000, 100}, [&] {
      QString reason;
      if (WriteFileChecked(path, bytes, &reason))
        return 1;
      return reason == QString::fromLocal8Bit(std::strerror(ENOSPC)) ? 0 : 2;
    });
    disk.Free();
    EXPECT_EQ(got, 0);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(OwnerOf(path), (TOwner{1001, 100, 0664}));
    EXPECT_EQ(FolderEntries(folder), QStringList{"bill.csv"});
  }
  // With room the same write goes through, in place.
  EXPECT_EQ(RunAsUser(1000, 1000, {1000, 100}, [&] { return WriteFileChecked(path, bytes) ? 0 : 1; }),
            0);
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(OwnerOf(path), (TOwner{1001, 100, 0664}));
}

// A folder where the user may not add files (another user's, 2755) with a
// file the user may write (group-writable): the new contents go over the
// file in place, the old ones kept aside off the disk; on a full disk the
// old file stays byte for byte. A file the user may not write says why.
TEST(CheckedFile, AWritableFileInAFolderClosedToNewFilesIsWrittenInPlace) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "writing as a second user needs root (setuid in a child process)";
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = dir.filePath("disk");
  QDir().mkpath(folder);
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  SetOwner(folder, {1001, 100, 02755});
  const qint64 page = ::sysconf(_SC_PAGESIZE);
  const QByteArray old = Pattern(page - 100);
  const QByteArray bytes = Pattern(3 * page - 100);
  const QString path = folder + "/bill.csv";
  WriteAll(path, old);
  SetOwner(path, {1001, 100, 0664});
  const auto writeAs = [&](gid_t group, const QString &expected) {
    return RunAsUser(1000, 1000, {1000, group}, [&] {
      QString reason;
      const bool written = WriteFileChecked(path, bytes, &reason);
      if (expected.isEmpty())
        return written ? 0 : (std::fprintf(stderr, "%s\n", qPrintable(reason)), 1);
      return !written && reason == expected ? 0 : 2;
    });
  };
  const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
  const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));

  ASSERT_TRUE(disk.Fill(page));
  EXPECT_EQ(writeAs(100, full), 0);
  disk.Free();
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(writeAs(1002, denied), 0); // not in the file's group
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(writeAs(100, QString()), 0);
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(OwnerOf(path), (TOwner{1001, 100, 0664}));
  EXPECT_EQ(FolderEntries(folder), QStringList{"bill.csv"});
  // A new file cannot be made there, and the reason is the system's.
  EXPECT_EQ(RunAsUser(1000, 1000, {1000, 100}, [&] {
              QString reason;
              return !WriteFileChecked(folder + "/new.csv", "x", &reason) && reason == denied ? 0 : 1;
            }),
            0);
}

// A symbolic link stays a link and its file is written, also when that file
// is not there yet; a relative link counts from the link's own folder.
TEST(CheckedFile, ALinkStaysAndItsFileIsWrittenEvenWhenNotThereYet) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("sub"));
  QDir().mkpath(dir.filePath("links"));
  const struct {
    const char *Name;
    const char *Link;
    const char *Names; // what the link holds
    const char *File;  // the file written
  } cases[] = {
      {"dangling, relative", "link.txt", "sub/target.txt", "sub/target.txt"},
      {"dangling, from another folder", "links/up.txt", "../sub/up.txt", "sub/up.txt"},
      {"a link to a dangling link", "chain.txt", "link.txt", "sub/target.txt"},
      {"an existing file", "links/there.txt", "../sub/target.txt", "sub/target.txt"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const QString link = dir.filePath(c.Link);
    ASSERT_EQ(::symlink(c.Names, QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(WriteFileChecked(link, c.Name));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    char named[4096] = {};
    EXPECT_GT(::readlink(QFile::encodeName(link).constData(), named, sizeof named - 1), 0);
    EXPECT_STREQ(named, c.Names) << "the link is as it was";
    EXPECT_EQ(ReadAll(dir.filePath(c.File)), QByteArray(c.Name));
  }
  EXPECT_EQ(FolderEntries(dir.filePath("sub")), QStringList({"target.txt", "up.txt"}));

  // Links that go round: nothing is written, the system's reason.
  ASSERT_EQ(::symlink("b", QFile::encodeName(dir.filePath("a")).constData()), 0);
  ASSERT_EQ(::symlink("a", QFile::encodeName(dir.filePath("b")).constData()), 0);
  QString reason;
  EXPECT_FALSE(WriteFileChecked(dir.filePath("a"), "x", &reason));
  EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(ELOOP)));
  EXPECT_TRUE(QFileInfo(dir.filePath("a")).isSymLink());
}

// A write killed midway leaves its temporary file; what a start removes is
// exactly the writer's own temporary files (its own ending) older than the
// start. Names as earlier versions gave their temporary files are also the
// names users give their copies: they are kept, and only named.
TEST(CheckedFile, TemporaryFilesOfWritesThatNeverEndedAreRemovedAndNothingElse) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Tarnwick.ini");
  WriteAll(ini, "[Defaults]\r\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    TCheckedFile file(ini);
    if (!file.open(QIODevice::WriteOnly) || file.write(Pattern(200 * 1024)) <= 0 ||
        ::write(ready[1], "w", 1) != 1)
      ::_exit(1);
    for (;;)
      ::pause(); // killed here, in the middle of its write
  }
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  char got = 0;
  const ssize_t told = ::read(ready[0], &got, 1); // 0 when the child could not write
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ASSERT_EQ(told, 1);
  QStringList left = FolderEntries(dir.path());
  left.removeAll("Tarnwick.ini");
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left[0].startsWith("Tarnwick.ini.") && left[0].endsWith(CheckedTempSuffix))
      << left[0].toStdString();
  EXPECT_EQ(ReadAll(ini), "[Defaults]\r\n");

  const QDateTime start = QDateTime::currentDateTime().addSecs(1);
  const QStringList earlier{"ini", "db", "qzv", "aot"};
  enum TKind { Other, Own, Aside, Earlier };
  const struct {
    const char *Name;
    TKind Kind;
    bool Young; // changed after the start
  } planted[] = {
      {"job.qzv.Ab12Cd.tarnwick-new", Own, false},
      {"Board.AOT.a1B2c3.tarnwick-new", Own, false},
      {"job.qzv.Zz99Yy.tarnwick-new", Own, true}, // a write going on now
      {"job.qzv.Ab12Cd.tarnwick-old", Aside, false}, // old contents kept aside
      {"Tarnwick.ini.Zq12Ab", Earlier, false},
      {"Sample-001.db.Xy34Cd", Earlier, false},
      {"job.qzv.Pp56Qr", Earlier, false},
      {"job.qzv.Rev2A0", Earlier, false},
      {"job.qzv.2024Q1", Earlier, false},
      {"job.qzv.copy01", Earlier, false},
      {"job.qzv.Saved1", Earlier, false},
      {"job.qzv.old001", Earlier, false},
      {"job.qzv.Backup", Earlier, false},
      {"notes.txt.abc", Other, false},
      {"notes.txt.Ab12Cd", Other, false},
      {"job.qzv.backup", Other, false},
      {"job.qzv.202612", Other, false},
      {"job.qzv.Ab12Cd.old", Other, false},
      {"job.qzv.tarnwick-new", Other, false}, // no random letters
      {"Tarnwick.ini", Other, false},
  };
  for (const auto &p : planted) {
    const QString path = dir.filePath(p.Name);
    if (!QFile::exists(path))
      WriteAll(path, "x");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(p.Young ? start.addSecs(3600) : start.addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    EXPECT_EQ(IsCheckedTempName(p.Name), p.Kind == Own) << p.Name;
    EXPECT_EQ(LooksLikeEarlierTempName(p.Name, earlier), p.Kind == Earlier) << p.Name;
  }
  QStringList unfinished{dir.filePath(left[0])}, aside, earlierNamed;
  for (const auto &p : planted)
    if (p.Kind == Own && !p.Young)
      unfinished << dir.filePath(p.Name);
    else if (p.Kind == Aside)
      aside << dir.filePath(p.Name);
    else if (p.Kind == Earlier)
      earlierNamed << dir.filePath(p.Name);
  unfinished.sort();
  aside.sort();
  earlierNamed.sort();
  // Nothing is removed by its name: each is only named.
  TKeptLeftovers kept = KeptLeftovers(dir.path(), earlier, start);
  kept.Unfinished.sort();
  kept.Aside.sort();
  kept.Earlier.sort();
  for (const auto &p : planted)
    EXPECT_TRUE(QFile::exists(dir.filePath(p.Name))) << p.Name;
  EXPECT_EQ(kept.Unfinished, unfinished);
  EXPECT_EQ(kept.Aside, aside);
  EXPECT_EQ(kept.Earlier, earlierNamed);
  EXPECT_EQ(ReadAll(ini), "[Defaults]\r\n");
}

} // namespace
