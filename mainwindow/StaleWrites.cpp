#include "StaleWrites.h"

#include "CheckedTemps.h"
#include "HomeFiles.h"
#include "StartUpLog.h"

void RemoveStaleWriteCopies(const QString &homeDir, const QDateTime &started) {
  // The kinds of file earlier versions left under "<name>.XXXXXX": settings,
  // databases and their backups, jobs, alignment files.
  const QStringList earlier{QStringLiteral("ini"), QStringLiteral("db"), QStringLiteral("qzv"),
                            QStringLiteral("aot")};
  QStringList folders{homeDir};
  for (THomeFile folder :
       {THomeFile::DataDir, THomeFile::BackupDir, THomeFile::BOMsDir, THomeFile::AOTFilesDir})
    folders << HomePath(homeDir, folder);
  for (const QString &folder : folders)
    for (const QString &file : RemoveStaleCheckedTemps(folder, started, earlier))
      StartUpLog(QStringLiteral("Unfinished write removed: ") + file);
}
