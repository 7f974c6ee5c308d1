#pragma once
// What writes that never ended (a run killed, a machine stopped midway) left
// in the base folder.

#include <QDateTime>
#include <QString>

// Removes the checked writer's temporary files from the base folder and its
// Data, Backup, BOMs and AOT folders: its own names only (and those earlier
// versions gave them), changed before the start. Each one removed is logged.
// Called once the program is the only copy on the base folder.
void RemoveStaleWriteCopies(const QString &homeDir, const QDateTime &started);
