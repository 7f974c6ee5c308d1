#pragma once
// Whether a database file is sound, in SQLite's own words, and where the
// backups of a file are: a damaged file is never copied over them.

#include <QString>

#include <exception>

// Empty when SQLite's quick check finds the file sound. Otherwise what it
// found ("database disk image is malformed", "wrong # of entries in index
// …"), or why the file could not be checked at all (locked by another
// program, unreadable): a file that cannot be shown sound counts as
// damaged.
QString DatabaseDamage(const QString &path);

// True for SQLite's failure that means a damaged database ("database disk
// image is malformed"), from SQLite or from the data layer. A file that is
// no database at all may be any file of the user's: it is not called
// damaged.
bool IsDamageFailure(const std::exception &e);

// For a message: the folder holding the backups of the file (the "Backup"
// folder of backupFolder, or of the file's own folder when it is empty) and
// the backups that are there ("Its backups are in …: X-001.db, X-002.db."),
// or that none is.
QString BackupsNote(const QString &path, const QString &backupFolder);
