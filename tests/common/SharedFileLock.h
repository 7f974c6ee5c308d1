#pragma once
// Another program holding a file open: a shared advisory lock on it for the
// lock's lifetime, so that IsFileInUse reports the file as in use, as it
// does for a file a database connection of ours or another program holds.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TSharedFileLock {
public:
  explicit TSharedFileLock(const QString &path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TSharedFileLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  TSharedFileLock(const TSharedFileLock &) = delete;
  TSharedFileLock &operator=(const TSharedFileLock &) = delete;
  bool IsLocked() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};
