#pragma once
// A real full disk for the tests: a small tmpfs mounted over a folder and
// filled to its last byte. Mounting needs root (as CI runs); elsewhere
// Skipped() says why and the test skips.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

class TFullDisk {
public:
  // Mounts a tmpfs of that many bytes over the folder (which must exist);
  // what was in the folder is hidden until the disk goes.
  TFullDisk(const QString &folder, qint64 bytes) : folder_(QDir(folder).absolutePath()) {
    if (::geteuid() != 0) {
      skipped_ = QStringLiteral("a full disk needs root to mount a small tmpfs");
      return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0,
                options.constData()) != 0) {
      skipped_ = QStringLiteral("cannot mount a small tmpfs: ") +
                 QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    mounted_ = true;
  }
  ~TFullDisk() {
    if (mounted_)
      ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
  }
  TFullDisk(const TFullDisk &) = delete;
  TFullDisk &operator=(const TFullDisk &) = delete;

  const QString &Skipped() const { return skipped_; }

  // Fills the rest of the disk with one file, to the last byte it takes,
  // then gives back room (whole pages of at least that many bytes). True
  // when the disk is full but for that room.
  bool Fill(qint64 room = 0) {
    const QByteArray path = QFile::encodeName(FillerPath());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
      return false;
    const QByteArray chunk(1 << 20, 'x');
    qsizetype size = chunk.size();
    while (size > 0) {
      const ssize_t n = ::write(fd, chunk.constData(), size_t(size));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        size /= 2; // smaller pieces until not one byte fits
    }
    bool full = errno == ENOSPC;
    if (full && room > 0) {
      const qint64 page = ::sysconf(_SC_PAGESIZE);
      const qint64 size = ::lseek(fd, 0, SEEK_END);
      full = size >= room && ::ftruncate(fd, (size - room) / page * page) == 0;
    }
    ::close(fd);
    return full;
  }

  // Makes room again.
  void Free() { QFile::remove(FillerPath()); }

private:
  QString FillerPath() const { return folder_ + QStringLiteral("/.filler"); }

  QString folder_;
  QString skipped_;
  bool mounted_ = false;
};

} // namespace TestSupport

#define SKIP_WITHOUT_FULL_DISK(disk)                                                               \
  do {                                                                                             \
    if (!(disk).Skipped().isEmpty())                                                               \
      GTEST_SKIP() << (disk).Skipped().toStdString();                                              \
  } while (0)
