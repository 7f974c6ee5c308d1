#pragma once
// The file questions of commands: asked in a file dialog, or answered by a
// hook (tests), so every window of every layer asks the same way. This is
// the one place that shows a file dialog, and the one place that gives a
// name chosen for saving its extension: the name a save hands back is the
// file that will be written, and the replace question was asked about it.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// A file question of a command.
struct TFileChoice {
  bool Save = false;
  QString Folder;
  QString FileName; // the pattern offered ("*.*", "*.asc"), or the name a save suggests
  QString Filter;
  QString Title;
  // A save: the extension of the file written ("pkg"), given to a name typed
  // without one or ending in "."; "" gives none.
  QString Suffix{};
  // A save: the extensions of the other files written beside it under the
  // same base name ("p" beside a decal's ".d"); the replace question names
  // each that exists.
  QStringList AlsoWritten{};
  // A save whose command asks about an existing file itself (a merge): no
  // replace question here.
  bool CommandAsks = false;
  // An open: a name that does not exist may be given (the command makes it).
  bool AnyName = false;
  bool ShowHidden = false;
};
// Answers file questions instead of a dialog (tests) with the name as typed;
// returns the previous hook. "" means the user cancelled. A save's answer
// still gets its extension and the replace question, as a typed one does.
using TFileChoiceHook = std::function<QString(const TFileChoice &)>;
TFileChoiceHook SetFileChoiceHook(TFileChoiceHook hook);
// Asks a file question: through the hook when one is set, else in a dialog.
// A save returns the final name (see FinalSaveName); when that file or one
// written beside it exists, the user was asked whether to replace it (No by
// default: the dialog stays open; a hook's answer counts as cancelled).
QString ChooseFile(QWidget *owner, const TFileChoice &choice);
// The same with the filter entry the dialog starts on.
QString ChooseFile(QWidget *owner, const TFileChoice &choice, const QString &selectedFilter);
// The same answered by the caller's own hook instead of a dialog (a test's
// answers to one window's dialogs), made final and asked about as a typed
// name is.
QString ChooseFile(QWidget *owner, const TFileChoice &choice, const TFileChoiceHook &answer);
// A folder question; "" when cancelled.
QString ChooseFolder(QWidget *owner, const QString &start);

// The file a save writes for the name typed: blanks around the file's name
// dropped, and the suffix added when the name has no extension or ends in
// "." ("job", "job." and ".hidden" get it, "job.v2" keeps its own).
QString FinalSaveName(const QString &typed, const QString &suffix);
// Every file a save to the final name writes: itself, then the files beside
// it with the choice's other extensions.
QStringList FilesASaveWrites(const QString &finalName, const TFileChoice &choice);
// Asks whether to replace the files of a save to finalName that exist; true
// when none exists or the user said Yes (Enter, Esc and a run nobody
// watches answer No).
bool MayReplace(const QString &finalName, const TFileChoice &choice);

// Where no display can show a dialog (offscreen, minimal) the choosers
// answer Cancel unless a hook answers; a test that drives the real dialog
// turns them on for a while.
void ShowFileDialogsHeadless(bool on);
bool FileDialogsShown();
