#include "StaleWrites.h"

#include "CheckedTemps.h"
#include "HomeFiles.h"
#include "StartUpLog.h"

#include <QFileInfo>

namespace {

// A temporary file changed after this was written by this run (or a run
// beside it) and may be in use.
QDateTime RunStarted = QDateTime::currentDateTime();

} // namespace

void RemoveStaleWriteCopies(const QString &homeDir, const QDateTime &started) {
  RunStarted = started;
  // The kinds of file earlier versions left under "<name>.XXXXXX": settings,
  // databases and their backups, jobs, alignment files.
  const QStringList earlier{QStringLiteral("ini"), QStringLiteral("db"), QStringLiteral("qzv"),
                            QStringLiteral("aot")};
  QStringList folders{homeDir};
  for (THomeFile folder :
       {THomeFile::DataDir, THomeFile::BackupDir, THomeFile::BOMsDir, THomeFile::AOTFilesDir})
    folders << HomePath(homeDir, folder);
  for (const QString &folder : folders) {
    for (const QString &file : RemoveStaleCheckedTemps(folder, started))
      StartUpLog(QStringLiteral("Unfinished write removed: ") + file);
    const TKeptLeftovers kept = KeptLeftovers(folder, earlier);
    for (const QString &file : kept.Aside)
      StartUpLog(QStringLiteral("Old contents kept aside by an unfinished write, not removed: ") +
                 file);
    for (const QString &file : kept.Earlier)
      StartUpLog(QStringLiteral("Maybe left by an unfinished write of an earlier version, "
                                "not removed: ") +
                 file);
  }
}

void RemoveStaleWriteCopiesBeside(const QString &jobFile) {
  if (!jobFile.isEmpty())
    RemoveStaleCheckedTemps(QFileInfo(jobFile).absolutePath(), RunStarted);
}
