#include "StaleWrites.h"

#include "CheckedTemps.h"
#include "HomeFiles.h"
#include "StartUpLog.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A copy the exit's backup was writing into the Backup folder when it was
// stopped: the checked writer's temporary file of a backup generation,
// "<name>-00N.<ext>.XXXXXX.tarnwick-new".
bool IsUnfinishedBackupCopy(const QString &fileName) {
  static const QRegularExpression generation(QStringLiteral("^.+-00[1-4]\\.[^.]+\\.[A-Za-z0-9]{6}$"));
  return IsCheckedTempName(fileName) &&
         generation.match(fileName.chopped(qsizetype(qstrlen(CheckedTempSuffix)))).hasMatch();
}

} // namespace

void NameLeftoverWrites(const QString &homeDir, const QDateTime &started) {
  // The kinds of file earlier versions left under "<name>.XXXXXX": settings,
  // databases and their backups, jobs, alignment files.
  const QStringList earlier{QStringLiteral("ini"), QStringLiteral("db"), QStringLiteral("qzv"),
                            QStringLiteral("aot")};
  const QString backupDir = HomePath(homeDir, THomeFile::BackupDir);
  QStringList folders{homeDir};
  for (THomeFile folder :
       {THomeFile::DataDir, THomeFile::BackupDir, THomeFile::BOMsDir, THomeFile::AOTFilesDir})
    folders << HomePath(homeDir, folder);
  for (const QString &folder : folders) {
    const TKeptLeftovers kept = KeptLeftovers(folder, earlier, started);
    for (const QString &file : kept.Unfinished) {
      // Its writer is provably gone: it was changed before this start, and
      // this copy holds the base folder alone. Half a backup is no backup.
      if (folder == backupDir && IsUnfinishedBackupCopy(QFileInfo(file).fileName())) {
        if (QFile::remove(file)) { // removal: unfinished-backup-copy
          StartUpLog(QStringLiteral("Removed the unfinished copy of a stopped backup: ") + file);
          continue;
        }
      }
      StartUpLog(QStringLiteral("Maybe left by an unfinished write, not removed: ") + file);
    }
    for (const QString &file : kept.Aside)
      StartUpLog(QStringLiteral("Old contents kept aside by an unfinished write, not removed: ") +
                 file);
    for (const QString &file : kept.Earlier)
      StartUpLog(QStringLiteral("Maybe left by an unfinished write of an earlier version, "
                                "not removed: ") +
                 file);
  }
}
