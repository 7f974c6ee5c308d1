#pragma once
// Working files of one run: files the program writes under a fixed name for
// its own use during the run (the attachments' texts, the plug-ins' column
// line) and removes at exit. Only a file this run wrote is removed, by the
// exact path it was written to: a file of the same name that the user keeps
// (or an earlier run left) is never touched.

#include <QString>

// Notes that this run wrote the file; it goes at exit.
void NoteWorkingFile(const QString &path);

// Removes every noted file that is still there and forgets them all.
void RemoveWorkingFiles();

// Forgets the noted files without removing them (the room's reset).
void ForgetWorkingFiles();
