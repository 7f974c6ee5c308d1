#pragma once
// What writes that never ended (a run killed, a machine stopped midway) left
// in the base folder.

#include <QDateTime>
#include <QString>

// Names in the start-up log, for the user to judge, what an unfinished write
// may have left in the base folder and its Data, Backup, BOMs and AOT
// folders: files named like the checked writer's temporary files and changed
// before the start, copies of old contents kept aside, and files named as
// earlier versions named their temporary files. None is removed: a user may
// have named a file so. Called once the program is the only copy on the
// base folder.
void NameLeftoverWrites(const QString &homeDir, const QDateTime &started);
