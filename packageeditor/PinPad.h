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

  // Shows the current lead's pin and pad values again after a regeneration;
  // the window's fields come with the pin and pad editing.
  void Update();

private:
  TInstanceSlot<TPinPadForm> instance_{PinPadForm, this};
};
