#pragma once
// The package editor's command form: a typed command line that calls the
// editor's public operations.

#include "StartUpWindows.h"

#include <QString>
#include <QWidget>

class TPackModelessForm;
extern TPackModelessForm *PackModelessForm;

class TPackModelessForm : public QWidget {
  Q_OBJECT
public:
  explicit TPackModelessForm(QWidget *parent = nullptr);

  // Opens the command line with the letter the user typed in the editor
  // and runs what is completed there. The command line comes with its own
  // window; until then the letter is taken and nothing runs.
  void RunCommand(const QString &letter);

private:
  TInstanceSlot<TPackModelessForm> instance_{PackModelessForm, this};
};
