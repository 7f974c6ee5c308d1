#pragma once
// A file nobody may write, where it lies: when the tests run as root (whom
// file modes do not stop) the file is bind-mounted over itself read-only,
// as a file on a read-only mount is; else its mode is made read-only. Its
// folder stays writable either way.
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

class TReadOnlyInPlace {
public:
  explicit TReadOnlyInPlace(const QString &file) : file_(file) {
    const QByteArray path = QFile::encodeName(file);
    if (::geteuid() != 0) {
      made_ = QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
      return;
    }
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
      why_ = QStringLiteral("cannot bind-mount the file: ") + QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    mounted_ = true;
    made_ = ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!made_)
      why_ = QStringLiteral("cannot remount the file read-only: ") +
             QString::fromLocal8Bit(std::strerror(errno));
  }
  ~TReadOnlyInPlace() {
    if (mounted_)
      ::umount2(QFile::encodeName(file_).constData(), MNT_DETACH);
    else if (made_)
      QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  TReadOnlyInPlace(const TReadOnlyInPlace &) = delete;
  TReadOnlyInPlace &operator=(const TReadOnlyInPlace &) = delete;

  bool Made() const { return made_; }
  QString WhyNot() const { return why_; }

private:
  QString file_;
  QString why_;
  bool mounted_ = false;
  bool made_ = false;
};

} // namespace TestSupport
