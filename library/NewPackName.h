#pragma once
// The package name dialog of the package picker.

#include "StartUpWindows.h"

#include <QDialog>

class TPackNameForm;
extern TPackNameForm *PackNameForm;

class TPackNameForm : public QDialog {
  Q_OBJECT
public:
  explicit TPackNameForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPackNameForm> instance_{PackNameForm, this};
};
