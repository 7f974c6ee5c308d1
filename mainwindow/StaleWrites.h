#pragma once
// What writes that never ended (a run killed, a machine stopped midway) left
// in the base folder.

#include <QDateTime>
#include <QString>

// Names in the start-up log, for the user to judge, what an unfinished write
// may have left in the base folder and its Data, Backup, BOMs and AOT
// folders: files named like the checked writer's temporary files and changed
// before the start, copies of old contents kept aside, and files named as
// earlier versions named their temporary files. None is removed (a user may
// have named a file so) but the copy a stopped exit's backup was writing in
// the Backup folder, "<name>-00N.<ext>.XXXXXX.tarnwick-new": the checked
// writer's name for a backup generation, in the program's own folder.
// Called once the program is the only copy on the base folder, so no writer
// of a file changed before the start is still at work.
void NameLeftoverWrites(const QString &homeDir, const QDateTime &started);
