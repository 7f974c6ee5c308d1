#include "RunScratch.h"

#include "UtilFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

QString &Made() {
  static QString folder;
  return folder;
}

} // namespace

QString RunScratchFolder() {
  QString &made = Made();
  if (!made.isEmpty() && QFileInfo(made).isDir())
    return made;
  // mkdtemp gives a name no folder had and access to this user alone.
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tarnwick-run-XXXXXX"));
  if (!::mkdtemp(pattern.data()))
    throw EInOutError(QStringLiteral("Cannot create a folder for this run's working files in "
                                     "%1: %2")
                          .arg(QDir::toNativeSeparators(QDir::tempPath()),
                               QString::fromLocal8Bit(std::strerror(errno)))
                          .toStdString());
  made = QFile::decodeName(pattern) + QLatin1Char('/');
  // A run that ends without its shut-down (a program that only reads) takes
  // its folder along all the same.
  static const bool removedAtExit = std::atexit(RemoveRunScratchFolder) == 0;
  Q_UNUSED(removedAtExit);
  return made;
}

QString RunScratchPath(const QString &name) {
  return RunScratchFolder() + name;
}

void RemoveRunScratchFolder() {
  QString &made = Made();
  if (made.isEmpty())
    return;
  // removal: run-scratch-folder
  QDir(made).removeRecursively();
  made.clear();
}
