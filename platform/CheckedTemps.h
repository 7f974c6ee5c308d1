#pragma once
// The checked writer's temporary files (TCheckedFile): their names, and the
// removal of those that a write which never ended (a run killed, a machine
// stopped) left behind.

#include <QDateTime>
#include <QString>
#include <QStringList>

// The ending of the checked writer's temporary files, "<name>.XXXXXX" and
// this, six random letters or digits.
extern const char *const CheckedTempSuffix;
// The same for the copy of the old contents kept aside during a write in
// place (another user's file).
extern const char *const CheckedAsideSuffix;

// True for the name of a temporary file of the checked writer (not of a copy
// kept aside): its own ending, or, as earlier versions named them,
// "<name>.<ext>.XXXXXX" with one of the given extensions (letter case
// ignored) and random letters of more than one kind (small, capital, digit).
bool IsCheckedTempName(const QString &fileName, const QStringList &earlierExtensions);

// Removes the checked writer's temporary files in the folder (not below it)
// that were last changed before `before`. Answers the paths removed.
QStringList RemoveStaleCheckedTemps(const QString &folder, const QDateTime &before,
                                    const QStringList &earlierExtensions);
