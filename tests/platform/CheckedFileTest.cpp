// The one checked writer: a file is replaced whole or not at all, and a
// write the disk cannot take says why in the system's words.
#include "CheckedFile.h"

#include "FullDisk.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using TestSupport::ReadAll;
using TestSupport::WriteAll;

QStringList FolderEntries(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

mode_t ModeOf(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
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

} // namespace
