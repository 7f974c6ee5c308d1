#include "RunScratch.h"

#include "PrivateFolders.h"
#include "UtilFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <unistd.h>

namespace {

const QString RecordName = QStringLiteral("Run.txt");
const QString FolderPrefix = QStringLiteral("tarnwick-run-");

struct TRun {
  QString Folder;
  QMap<QString, QByteArray> Copies; // path below the folder -> digest written
};

TRun &Made() {
  static TRun run;
  return run;
}

// The process's start time in clock ticks since boot ("" when it cannot be
// read): with the number it tells one process from a later one that was
// given the same number.
QByteArray StartTime(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return QByteArray();
  const QByteArray line = stat.readAll();
  // The fields after the program's name, which may hold blanks: the state
  // is the third field, the start time the twenty-second.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
  return fields.size() > 19 ? fields[19] : QByteArray();
}

void WriteRecord(const TRun &run) {
  QByteArray record = QByteArray::number(qlonglong(::getpid())) + ' ' + StartTime(::getpid()) + "\n";
  for (auto it = run.Copies.cbegin(); it != run.Copies.cend(); ++it)
    record += it.value().toHex() + ' ' + it.key().toUtf8() + '\n';
  try {
    WriteBytesAtomically(run.Folder + RecordName, record, TWriteSync::Scratch);
  } catch (const std::exception &) {
    // Without its record the folder is left alone by later starts, and a
    // copy not in it is kept as changed: nothing is lost.
  }
}

// The record of a run's folder: the process line and the copies.
struct TRecord {
  pid_t Process = 0;
  QByteArray Started;
  QMap<QString, QByteArray> Copies;
};

std::optional<TRecord> ReadRecord(const QString &folder) {
  QFile file(folder + RecordName);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QList<QByteArray> lines = file.readAll().split('\n');
  const QList<QByteArray> head = lines.value(0).split(' ');
  TRecord record;
  bool ok = false;
  record.Process = pid_t(head.value(0).toLongLong(&ok));
  if (!ok || record.Process <= 0)
    return std::nullopt;
  record.Started = head.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype blank = lines[i].indexOf(' ');
    if (blank > 0)
      record.Copies.insert(QString::fromUtf8(lines[i].mid(blank + 1)),
                           QByteArray::fromHex(lines[i].left(blank)));
  }
  return record;
}

// The run's process has provably ended: no process has its number, or the
// one that has it started at another time.
bool RunEnded(const TRecord &record) {
  if (::kill(record.Process, 0) != 0 && errno == ESRCH)
    return true;
  const QByteArray started = StartTime(record.Process);
  return !record.Started.isEmpty() && !started.isEmpty() && started != record.Started;
}

QByteArray FileDigest(const QString &path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
    return QByteArray();
  return hash.result();
}

// Every file below the folder, by its name there (links as they are).
QStringList FilesBelow(const QString &folder) {
  QStringList names;
  const QDir dir(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    names << dir.relativeFilePath(it.next());
  return names;
}

// A working copy whose bytes are not what the run wrote (or cannot be
// read), or one the run did not note.
bool CopyChanged(const QString &folder, const QString &name,
                 const QMap<QString, QByteArray> &copies) {
  const QString path = folder + name;
  return name.startsWith(QLatin1String(RunCopiesFolder)) && !QFileInfo(path).isSymLink() &&
         (!copies.contains(name) || FileDigest(path) != copies.value(name));
}

// Empties a run's folder but for the working copies that changed, which are
// answered; the folder goes too when none is left.
QStringList ClearRunFolder(const QString &folder, const QMap<QString, QByteArray> &copies,
                           bool keepChangedCopies) {
  const QStringList names = FilesBelow(folder);
  QStringList kept;
  for (const QString &name : names)
    if (keepChangedCopies && CopyChanged(folder, name, copies))
      kept << folder + name;
  if (kept.isEmpty()) {
    QDir(folder).removeRecursively(); // removal: run-scratch-folder
    return kept;
  }
  for (const QString &name : names)
    if (name != RecordName && !kept.contains(folder + name))
      QFile::remove(folder + name); // removal: run-scratch-folder
  return kept;
}

} // namespace

QString RunScratchFolder() {
  TRun &made = Made();
  if (!made.Folder.isEmpty() && QFileInfo(made.Folder).isDir())
    return made.Folder;
  // mkdtemp gives a name no folder had and access to this user alone.
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + FolderPrefix +
                                         QStringLiteral("XXXXXX"));
  if (!::mkdtemp(pattern.data()))
    throw EInOutError(QStringLiteral("Cannot create a folder for this run's working files in "
                                     "%1: %2")
                          .arg(QDir::toNativeSeparators(QDir::tempPath()),
                               QString::fromLocal8Bit(std::strerror(errno)))
                          .toStdString());
  made = TRun{QFile::decodeName(pattern) + QLatin1Char('/'), {}};
  WriteRecord(made);
  // A run that ends without its shut-down (a program that only reads) takes
  // its folder along all the same.
  static const bool removedAtExit = std::atexit([] { RemoveRunScratchFolder(); }) == 0;
  Q_UNUSED(removedAtExit);
  return made.Folder;
}

QString RunScratchPath(const QString &name) {
  return RunScratchFolder() + name;
}

void NoteRunCopy(const QString &path, const QByteArray &digest) {
  TRun &made = Made();
  if (made.Folder.isEmpty() || !path.startsWith(made.Folder))
    return;
  made.Copies.insert(path.mid(made.Folder.size()), digest);
  WriteRecord(made);
}

QStringList RemoveRunScratchFolder(bool keepChangedCopies) {
  TRun &made = Made();
  if (made.Folder.isEmpty())
    return {};
  const TRun run = std::exchange(made, TRun{});
  return ClearRunFolder(run.Folder, run.Copies, keepChangedCopies);
}

QStringList RemoveEndedRunFolders(const QString &tempFolder) {
  QStringList kept;
  const QString temp = tempFolder.isEmpty() ? QDir::tempPath() : tempFolder;
  const QStringList names =
      QDir(temp).entryList({FolderPrefix + QStringLiteral("*")},
                           QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &name : names) {
    const QString folder = QDir(temp).filePath(name) + QLatin1Char('/');
    if (folder == Made().Folder || !IsPrivateFolder(QDir::cleanPath(folder)))
      continue;
    const std::optional<TRecord> record = ReadRecord(folder);
    if (!record || !RunEnded(*record))
      continue;
    kept += ClearRunFolder(folder, record->Copies, true);
  }
  return kept;
}
