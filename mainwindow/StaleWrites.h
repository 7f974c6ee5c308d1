#pragma once
// What writes that never ended (a run killed, a machine stopped midway) left
// in the base folder and beside a job.

#include <QDateTime>
#include <QString>

// Removes the checked writer's temporary files (its own ending only)
// changed before the start from the base folder and its Data, Backup, BOMs
// and AOT folders; each one removed is logged. Copies of old contents kept
// aside, and files named as earlier versions named their temporary files,
// are kept and named in the start-up log for the user to judge: a user may
// have named a copy so. Called once the program is the only copy on the
// base folder.
void RemoveStaleWriteCopies(const QString &homeDir, const QDateTime &started);

// The same removal (without the log) in the folder of a job just opened or
// saved, wherever it lies: the checked writer's temporary files changed
// before this run started.
void RemoveStaleWriteCopiesBeside(const QString &jobFile);
