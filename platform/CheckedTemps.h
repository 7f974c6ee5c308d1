#pragma once
// The checked writer's temporary files (TCheckedFile): their names, and
// what a write that never ended (a run killed, a machine stopped) left
// behind. Nothing is removed by its name: a user's file may have any name.

#include <QDateTime>
#include <QString>
#include <QStringList>

// The ending of the checked writer's temporary files, "<name>.XXXXXX" and
// this, six random letters or digits.
extern const char *const CheckedTempSuffix;
// The same for the copy of the old contents kept aside during a write in
// place (another user's file).
extern const char *const CheckedAsideSuffix;

// True for a name like a temporary file of the checked writer (not of a
// copy kept aside): "<name>.XXXXXX" and its own ending.
bool IsCheckedTempName(const QString &fileName);

// True for a name as earlier versions gave their temporary files,
// "<name>.<ext>.XXXXXX" with one of the given extensions (letter case
// ignored) and letters of more than one kind (small, capital, digit). Users
// name their own copies so too ("job.qzv.Rev2A0"): such a file is never
// removed, only named for the user to judge.
bool LooksLikeEarlierTempName(const QString &fileName, const QStringList &earlierExtensions);

// What an unfinished write may have left in the folder (not below it) and is
// kept, for the user to judge: files named like the writer's temporary
// files last changed before `before` (`Unfinished`), copies of old contents
// kept aside (`Aside`) and names as earlier versions gave their temporary
// files (`Earlier`).
struct TKeptLeftovers {
  QStringList Unfinished;
  QStringList Aside;
  QStringList Earlier;
};
TKeptLeftovers KeptLeftovers(const QString &folder, const QStringList &earlierExtensions,
                             const QDateTime &before);
