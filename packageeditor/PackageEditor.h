#pragma once
// The package editor: edits one package, exchanged with the package picker
// through files in its data folder.

#include "StartUpWindows.h"

#include <QString>
#include <QWidget>

class TPackageEditForm;
extern TPackageEditForm *PackageEditForm;

class TPackageEditForm : public QWidget {
  Q_OBJECT
public:
  explicit TPackageEditForm(QWidget *parent = nullptr);

  // The folder of the rule and exchange files, with a trailing "/"; the
  // main window sets it at every showing.
  QString PackDataDir;

private:
  TInstanceSlot<TPackageEditForm> instance_{PackageEditForm, this};
};

// Set while an outside pin-wizard program started by the editor runs.
extern bool PinWizardRunning;
