#include "CheckedFile.h"

#include "CheckedTemps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 64 * 1024;
constexpr int MostLinks = 40; // as the kernel follows in one path

QString SystemReason(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

// The permissions a new file gets from the user's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file the path names: symbolic links followed one by one with readlink,
// a relative one from the link's own folder, so that a link whose file is not
// there yet gets its file and stays a link. Empty when the links loop.
QString LinkedPath(const QString &path) {
  QString at = path;
  for (int hops = 0; hops <= MostLinks; ++hops) {
    char named[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(at).constData(), named, sizeof named);
    if (n < 0)
      return at; // not a link: the file itself, or where it will be
    const QString next = QFile::decodeName(QByteArray(named, n));
    const qsizetype slash = at.lastIndexOf(u'/');
    at = next.startsWith(u'/') || slash < 0 ? next : at.left(slash + 1) + next;
  }
  return QString();
}

// A temporary file beside the target; -1 with errno when it cannot be made.
int MakeTempBeside(const QByteArray &target, const char *suffix, QString &name) {
  QByteArray pattern = target + ".XXXXXX" + suffix;
  const int fd = ::mkostemps(pattern.data(), int(std::strlen(suffix)), O_CLOEXEC);
  if (fd >= 0)
    name = QFile::decodeName(pattern);
  return fd;
}

// Gives the new file the old one's owner and group; false when the system
// does not allow it (a file of another user, a group the user is not in).
bool TakeOwner(int fd, const struct stat &old) {
  struct stat mine {};
  if (::fstat(fd, &mine) != 0)
    return false;
  if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid)
    return true;
  return ::fchown(fd, mine.st_uid == old.st_uid ? uid_t(-1) : old.st_uid,
                  mine.st_gid == old.st_gid ? gid_t(-1) : old.st_gid) == 0;
}

// Copies size bytes from one open file to another, from the start; errno
// tells why when false.
bool CopyBytes(int from, int to, qint64 size) {
  QByteArray buffer(BufferSize, Qt::Uninitialized);
  for (qint64 at = 0; at < size;) {
    const ssize_t got = ::pread(from, buffer.data(), size_t(std::min<qint64>(BufferSize, size - at)), at);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      if (got == 0)
        errno = EIO; // the file is shorter than it was
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = ::pwrite(to, buffer.constData() + done, size_t(got - done), at + done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        if (n == 0)
          errno = ENOSPC;
        return false;
      }
      done += n;
    }
    at += got;
  }
  return true;
}

bool SyncData(int fd) {
  int rc;
  do
    rc = ::fdatasync(fd);
  while (rc != 0 && errno == EINTR);
  // Some files systems cannot sync at all; that is no failed write.
  return rc == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// A file in memory, for what cannot be put beside the target (a folder
// where the user may not add files); -1 with errno when none can be had.
int MakeMemoryFile(const char *name) {
  return ::memfd_create(name, MFD_CLOEXEC);
}

// The old contents kept aside: beside the target, else in memory.
int MakeAside(const QByteArray &target, QString &name) {
  const int fd = MakeTempBeside(target, CheckedAsideSuffix, name);
  return fd >= 0 ? fd : MakeMemoryFile("tarnwick-old");
}

// Old contents that were kept in memory and could not be put back go to the
// temporary folder, so that the reason can name them; empty when even that
// fails.
QString SaveAside(int aside, qint64 size, const QByteArray &target) {
  const QByteArray base = QFile::encodeName(
      QDir(QDir::tempPath()).filePath(QFileInfo(QFile::decodeName(target)).fileName()));
  QString name;
  const int fd = MakeTempBeside(base, CheckedAsideSuffix, name);
  if (fd < 0)
    return QString();
  const bool ok = CopyBytes(aside, fd, size) && SyncData(fd);
  ::close(fd);
  if (!ok) {
    ::unlink(QFile::encodeName(name).constData()); // removal: checked-writer-own-copies
    return QString();
  }
  return name;
}

// Written over in place, so that the file stays as it is (another user's
// file, or one in a folder where no file may be added): its old contents go
// aside first, and come back when the new ones do not arrive whole. Only a
// copy that cannot be put back stays, and the reason names it.
bool ReplaceInPlace(int from, qint64 size, const QByteArray &target, bool durable,
                    QString &reason) {
  const int out = ::open(target.constData(), O_RDWR | O_CLOEXEC);
  if (out < 0) {
    reason = SystemReason(errno);
    return false;
  }
  struct stat old {};
  QString asideName;
  int aside = -1;
  if (::fstat(out, &old) != 0 || (aside = MakeAside(target, asideName)) < 0 ||
      !CopyBytes(out, aside, old.st_size) ||
      (durable && !asideName.isEmpty() && !SyncData(aside))) {
    reason = SystemReason(errno);
    if (aside >= 0) {
      ::close(aside);
      if (!asideName.isEmpty())
        ::unlink(QFile::encodeName(asideName).constData()); // removal: checked-writer-own-copies
    }
    ::close(out);
    return false;
  }
  // removal: checked-writer-commit
  bool ok = CopyBytes(from, out, size) && ::ftruncate(out, size) == 0 && (!durable || SyncData(out));
  if (!ok) {
    reason = SystemReason(errno);
    const bool back = // removal: checked-writer-commit
        CopyBytes(aside, out, old.st_size) && ::ftruncate(out, old.st_size) == 0 && SyncData(out);
    if (!back) {
      if (asideName.isEmpty())
        asideName = SaveAside(aside, old.st_size, target);
      reason += asideName.isEmpty()
                    ? QStringLiteral(". The earlier contents could not be kept")
                    : QStringLiteral(". The earlier contents are kept in ") + asideName;
      asideName.clear();
    }
  }
  if (::close(out) != 0 && ok) {
    reason = SystemReason(errno);
    ok = false;
  }
  ::close(aside);
  if (!asideName.isEmpty())
    ::unlink(QFile::encodeName(asideName).constData()); // removal: checked-writer-own-copies
  return ok;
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
  // A link is followed, so the file it names is replaced and the link stays.
  target_ = LinkedPath(path_);
  if (target_.isEmpty())
    return Fail(ELOOP);
  // A file the user made read-only is not replaced behind their back.
  const QByteArray native = QFile::encodeName(target_);
  if (::access(native.constData(), F_OK) == 0 && ::access(native.constData(), W_OK) != 0)
    return Fail(errno);
  fd_ = MakeTempBeside(native, CheckedTempSuffix, temp_);
  if (fd_ < 0) {
    // No file may be added beside it, yet the file itself may be written:
    // the new contents wait in memory (no temporary file name) and go over
    // it in place.
    const int code = errno;
    struct stat st {};
    if (code != EACCES || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (fd_ = MakeMemoryFile("tarnwick-new")) < 0)
      return Fail(code);
  }
  // The new file keeps the old one's permissions; a new one gets the usual.
  // (Owner and group are settled at the commit.)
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
  if (sync_ == TWriteSync::Durable && !SyncData(fd_)) {
    Fail(errno);
    return failed();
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
  // The new file takes the old one's owner and group (and then its
  // permissions again: a change of owner drops the set-id bits). Where the
  // system does not allow that, the old file is written over in place.
  const QByteArray to = QFile::encodeName(target_);
  const bool inMemory = temp_.isEmpty(); // no file could be added beside it
  struct stat old {};
  if (::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (inMemory || !TakeOwner(fd_, old)) {
      QString reason;
      if (!ReplaceInPlace(fd_, end_, to, sync_ == TWriteSync::Durable, reason)) {
        FailWith(reason);
        return failed();
      }
      Drop();
      QIODevice::close();
      return true;
    }
    ::fchmod(fd_, old.st_mode & 07777);
  } else if (inMemory) {
    FailWith(QStringLiteral("The file was removed while it was written"));
    return failed();
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    Fail(errno);
    return failed();
  }
  const QByteArray from = QFile::encodeName(temp_);
  if (::rename(from.constData(), to.constData()) != 0) { // removal: checked-writer-commit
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
    ::unlink(QFile::encodeName(temp_).constData()); // removal: checked-writer-own-copies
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

void TakeFolderGroup(int fd, const QString &path) {
  struct stat folder {};
  struct stat own {};
  const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
  if (::stat(parent.constData(), &folder) != 0 || ::fstat(fd, &own) != 0 ||
      own.st_gid == folder.st_gid)
    return;
  // Refused for a group the user is not in: the file keeps the user's.
  [[maybe_unused]] const int changed = ::fchown(fd, uid_t(-1), folder.st_gid);
}

int CreateFileForFolder(const QString &path) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0)
    TakeFolderGroup(fd, path);
  return fd;
}
