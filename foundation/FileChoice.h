#pragma once
// The file questions of commands: asked in a file dialog, or answered by a
// hook (tests), so every window of every layer asks the same way.

#include <QString>
#include <functional>

class QWidget;

// A file question of a command.
struct TFileChoice {
  bool Save = false;
  QString Folder;
  QString FileName; // the pattern offered ("*.*", "*.asc"), or the name a save suggests
  QString Filter;
  QString Title;
};
// Answers file questions instead of a dialog (tests); returns the previous
// hook. "" means the user cancelled.
using TFileChoiceHook = std::function<QString(const TFileChoice &)>;
TFileChoiceHook SetFileChoiceHook(TFileChoiceHook hook);
// Asks a file question: through the hook when one is set, else in a dialog
// (a save dialog asks before it overwrites a file).
QString ChooseFile(QWidget *owner, const TFileChoice &choice);
// The same with the filter entry the dialog starts on.
QString ChooseFile(QWidget *owner, const TFileChoice &choice, const QString &selectedFilter);
