#include "PrivateFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Native(const QString &folder) {
  return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

QString SystemReason() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

void Say(QString *reason, const QString &text) {
  if (reason)
    *reason = text;
}

// The folder as it stands, never through a link; false (with why) when it
// is not there or no folder.
bool StatFolder(const QString &folder, struct stat &st, QString *reason) {
  // Without a trailing "/", which would follow a link.
  if (::lstat(QFile::encodeName(QDir::cleanPath(folder)).constData(), &st) != 0) {
    Say(reason, QStringLiteral("the folder %1 cannot be read: %2").arg(Native(folder), SystemReason()));
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    Say(reason, QStringLiteral("%1 is a link, not a folder").arg(Native(folder)));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    Say(reason, QStringLiteral("%1 is not a folder").arg(Native(folder)));
    return false;
  }
  return true;
}

// Made when missing; false (with the system's reason) when it could not be.
bool MakeFolder(const QString &folder, mode_t mode, QString *reason) {
  if (::mkdir(QFile::encodeName(folder).constData(), mode) == 0 || errno == EEXIST)
    return true;
  Say(reason, QStringLiteral("the folder %1 cannot be made: %2").arg(Native(folder), SystemReason()));
  return false;
}

} // namespace

QString UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  return QStringLiteral("user %1").arg(uid);
}

bool IsPrivateFolder(const QString &folder) {
  struct stat st {};
  if (folder.isEmpty() || ::lstat(QFile::encodeName(QDir::cleanPath(folder)).constData(), &st) != 0)
    return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool MakeSharedParentFolder(const QString &folder, QString *reason) {
  if (!MakeFolder(folder, 01777, reason))
    return false;
  struct stat st {};
  if (!StatFolder(folder, st, reason))
    return false;
  const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
  // One of ours made before the sticky bit was given (or by a copy that
  // made it private): every user may keep a folder in it, nobody renames
  // another's.
  if (st.st_uid == ::geteuid() && !(st.st_mode & S_ISVTX) &&
      ::chmod(name.constData(), (st.st_mode & 07777) | S_ISVTX) == 0)
    ::lstat(name.constData(), &st);
  // Only its owner may rename what others keep in a sticky folder; in one
  // the group may write without it, anybody of the group may.
  if ((st.st_mode & 022) && !(st.st_mode & S_ISVTX)) {
    Say(reason, QStringLiteral("other users may rename or replace what is in the folder %1 "
                               "(it belongs to %2 and lacks the sticky bit)")
                    .arg(Native(folder), UserName(st.st_uid)));
    return false;
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0 && !(st.st_mode & S_ISVTX)) {
    Say(reason, QStringLiteral("the folder %1 belongs to %2, who could rename or replace what "
                               "is in it")
                    .arg(Native(folder), UserName(st.st_uid)));
    return false;
  }
  return true;
}

bool MakePrivateFolderIn(const QString &parent, const QString &name, QString *reason) {
  if (!MakeSharedParentFolder(parent, reason))
    return false;
  const QString folder = QDir(parent).filePath(name);
  if (!MakeFolder(folder, 0700, reason))
    return false;
  struct stat st {};
  if (!StatFolder(folder, st, reason))
    return false;
  if (st.st_uid != ::geteuid()) {
    Say(reason, QStringLiteral("the folder %1 belongs to %2").arg(Native(folder), UserName(st.st_uid)));
    return false;
  }
  if (st.st_mode & 077) {
    Say(reason, QStringLiteral("the folder %1 is open to other users (mode %2)")
                    .arg(Native(folder))
                    .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')));
    return false;
  }
  return true;
}
