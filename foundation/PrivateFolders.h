#pragma once
// Folders of one user in places other users share (the temporary folder, a
// base folder shared through its group): checked without following links,
// so that nobody else can point a user's files into a folder of theirs.

#include <QString>

#include <sys/types.h>

// The login name of a user id, or "user <id>" when it has none.
QString UserName(uid_t uid);

// A folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const QString &folder);

// Makes the folder when missing (with the umask's access and the sticky
// bit) and gives a folder of this user the sticky bit when it lacks it:
// every user of a shared base folder may keep a folder of their own in it
// that no other user but the folder's owner can rename or remove. True when
// nobody else but that owner (and root) could rename what this user keeps
// in it: a folder, not a link, that is sticky, or this user's or root's and
// closed to others. Otherwise false, with why in reason.
bool MakeSharedParentFolder(const QString &folder, QString *reason = nullptr);

// The user's own folder of that name in the parent (made with mode 0700
// when missing): true when the parent keeps others from renaming it
// (MakeSharedParentFolder) and the folder is private to this user
// (IsPrivateFolder). Otherwise false, with why in reason.
bool MakePrivateFolderIn(const QString &parent, const QString &name, QString *reason = nullptr);
