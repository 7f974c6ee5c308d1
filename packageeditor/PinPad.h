#pragma once
// The package editor's pin and pad dialog.

#include "StartUpWindows.h"

#include <QWidget>

class TPinPadForm;
extern TPinPadForm *PinPadForm;

class TPinPadForm : public QWidget {
  Q_OBJECT
public:
  explicit TPinPadForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPinPadForm> instance_{PinPadForm, this};
};
