#include "CheckedFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 64 * 1024;

QString SystemReason(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

// The permissions a new file gets from the user's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

} // namespace

TCheckedFile::TCheckedFile(const QString &path, TWriteSync sync) : path_(path), sync_(sync) {}

TCheckedFile::~TCheckedFile() {
  Drop();
}

bool TCheckedFile::open(OpenMode mode) {
  if (isOpen())
    return false;
  reason_.clear();
  if ((mode & (ReadOnly | Append)) || !(mode & WriteOnly))
    return FailWith(QStringLiteral("Files are only written whole"));
  target_ = path_;
  // A link is followed, so the file it names is replaced and the link stays.
  const QFileInfo info(path_);
  if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
    target_ = info.canonicalFilePath();
  // A file the user made read-only is not replaced behind their back.
  const QByteArray native = QFile::encodeName(target_);
  if (::access(native.constData(), F_OK) == 0 && ::access(native.constData(), W_OK) != 0)
    return Fail(errno);
  QByteArray name = native + ".XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0)
    return Fail(errno);
  temp_ = QFile::decodeName(name);
  // The new file keeps the old one's permissions; a new one gets the usual.
  struct stat old {};
  const mode_t wanted = ::stat(native.constData(), &old) == 0 ? old.st_mode & 07777 : NewFileMode();
  ::fchmod(fd_, wanted); // a file system without modes keeps its own
  buffer_.clear();
  bufferAt_ = end_ = 0;
  QIODevice::open(mode | Unbuffered);
  return true;
}

qint64 TCheckedFile::readData(char *, qint64) {
  return -1;
}

qint64 TCheckedFile::writeData(const char *data, qint64 size) {
  if (fd_ < 0)
    return -1;
  buffer_.append(data, size);
  end_ = std::max(end_, bufferAt_ + buffer_.size());
  if (buffer_.size() >= BufferSize && !WriteOut())
    return -1;
  return size;
}

bool TCheckedFile::seek(qint64 pos) {
  if (fd_ < 0 || pos < 0 || !WriteOut())
    return false;
  QIODevice::seek(pos);
  bufferAt_ = pos;
  return true;
}

bool TCheckedFile::WriteOut() {
  qsizetype done = 0;
  while (done < buffer_.size()) {
    const ssize_t n =
        ::pwrite(fd_, buffer_.constData() + done, size_t(buffer_.size() - done), bufferAt_ + done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return Fail(errno);
    if (n == 0)
      return Fail(ENOSPC);
    done += n;
  }
  bufferAt_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool TCheckedFile::Commit() {
  if (!isOpen()) {
    if (reason_.isEmpty())
      reason_ = QStringLiteral("The file was not open");
    return false;
  }
  const auto failed = [this] {
    Drop();
    QIODevice::close();
    return false;
  };
  if (fd_ < 0 || !WriteOut())
    return failed();
  if (sync_ == TWriteSync::Durable) {
    int rc;
    do
      rc = ::fdatasync(fd_);
    while (rc != 0 && errno == EINTR);
    // Some files systems cannot sync at all; that is no failed write.
    if (rc != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
      Fail(errno);
      return failed();
    }
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Fail(errno);
    return failed();
  }
  if (st.st_size != end_) {
    FailWith(QStringLiteral("Only %1 of %2 bytes were written").arg(st.st_size).arg(end_));
    return failed();
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    Fail(errno);
    return failed();
  }
  const QByteArray from = QFile::encodeName(temp_);
  const QByteArray to = QFile::encodeName(target_);
  if (::rename(from.constData(), to.constData()) != 0) {
    Fail(errno);
    return failed();
  }
  temp_.clear();
  QIODevice::close();
  return true;
}

void TCheckedFile::Cancel() {
  Drop();
  if (isOpen())
    QIODevice::close();
}

void TCheckedFile::close() {
  Cancel();
}

bool TCheckedFile::Fail(int code) {
  return FailWith(SystemReason(code));
}

bool TCheckedFile::FailWith(const QString &reason) {
  // The first reason is the one that tells the user what happened.
  if (reason_.isEmpty())
    reason_ = reason;
  setErrorString(reason_);
  Drop();
  return false;
}

void TCheckedFile::Drop() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.isEmpty()) {
    ::unlink(QFile::encodeName(temp_).constData());
    temp_.clear();
  }
  buffer_.clear();
}

bool WriteFileChecked(const QString &path, const QByteArray &bytes, QString *reason,
                      TWriteSync sync) {
  TCheckedFile file(path, sync);
  const bool ok =
      file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.Commit();
  if (!ok && reason)
    *reason = file.Reason();
  return ok;
}
