#include "StaleWrites.h"

#include "CheckedTemps.h"
#include "HomeFiles.h"
#include "StartUpLog.h"

void NameLeftoverWrites(const QString &homeDir, const QDateTime &started) {
  // The kinds of file earlier versions left under "<name>.XXXXXX": settings,
  // databases and their backups, jobs, alignment files.
  const QStringList earlier{QStringLiteral("ini"), QStringLiteral("db"), QStringLiteral("qzv"),
                            QStringLiteral("aot")};
  QStringList folders{homeDir};
  for (THomeFile folder :
       {THomeFile::DataDir, THomeFile::BackupDir, THomeFile::BOMsDir, THomeFile::AOTFilesDir})
    folders << HomePath(homeDir, folder);
  for (const QString &folder : folders) {
    const TKeptLeftovers kept = KeptLeftovers(folder, earlier, started);
    for (const QString &file : kept.Unfinished)
      StartUpLog(QStringLiteral("Maybe left by an unfinished write, not removed: ") + file);
    for (const QString &file : kept.Aside)
      StartUpLog(QStringLiteral("Old contents kept aside by an unfinished write, not removed: ") +
                 file);
    for (const QString &file : kept.Earlier)
      StartUpLog(QStringLiteral("Maybe left by an unfinished write of an earlier version, "
                                "not removed: ") +
                 file);
  }
}
