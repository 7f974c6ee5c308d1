/*
 * Checks an SQLite file read-only with its quick check and turns any failure into readable text,
 * tells damage exceptions from other failures, and lists a file's backups for messages.
 */
#include "DatabaseCheck.h"

#include "BackupNames.h"
#include "DataLayer.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace {

// Extended result codes keep the primary code in the low byte, so the mask lets any SQLITE_CORRUPT
// variant count as damage.
bool IsDamageCode(int code) {
  return (code & 0xff) == SQLITE_CORRUPT;
}

} // namespace

QString DatabaseDamage(const QString &path) {
  try {
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    // Another program's write may take a moment to end.
    db.setBusyTimeout(2000);
    // Reports at most five problems; a sound file yields the single row "ok".
    SQLite::Statement check(db, "PRAGMA quick_check(5)");
    QStringList found;
    while (check.executeStep())
      found << QString::fromUtf8(check.getColumn(0).getText());
    if (found == QStringList{QStringLiteral("ok")})
      return QString();
    return found.isEmpty() ? QStringLiteral("the check gave no answer") : found.join(QStringLiteral("; "));
  } catch (const SQLite::Exception &e) {
    const QString reason = QString::fromUtf8(e.what());
    // Corrupt and not-a-database failures return SQLite's text alone; others, such as busy or
    // unreadable, get a prefix but stay non-empty, so they count as damage too.
    return IsDamageCode(e.getErrorCode()) || (e.getErrorCode() & 0xff) == SQLITE_NOTADB
               ? reason
               : QStringLiteral("it could not be checked: ") + reason;
  }
}

bool IsDamageFailure(const std::exception &e) {
  return IsDamageCode(DataFailureCode(e));
}

QString BackupsNote(const QString &path, const QString &backupFolder) {
  const QString folder = BackupFolderOf(path, backupFolder);
  QStringList there;
  // Generations 1 through BackupGenerations are probed, and only those present as regular files
  // are listed.
  for (int g = 1; g <= BackupGenerations; ++g)
    if (const QFileInfo backup(BackupGenerationPath(path, folder, g)); backup.isFile())
      there << backup.fileName();
  if (there.isEmpty())
    return QStringLiteral("No backup of it is in %1.").arg(folder);
  return QStringLiteral("Its backups are in %1: %2.").arg(folder, there.join(QStringLiteral(", ")));
}
