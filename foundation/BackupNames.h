#pragma once
// The names of the backup copies MakeBackup (UtilFiles.h) keeps of a file.

#include <QString>

// The number of backup generations kept.
constexpr int BackupGenerations = 4;

// The folder the backups of the file are kept in: "Backup/" of the backup
// folder, or of the file's own folder when none is given.
QString BackupFolderOf(const QString &path, const QString &backupFolder);

// Backup generation g (1 to BackupGenerations) of the file in that folder:
// stem-00g.ext.
QString BackupGenerationPath(const QString &path, const QString &backupDir, int g);
