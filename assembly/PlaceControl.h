#pragma once
// Placement control of the assembly view.

#include "StartUpWindows.h"

#include <QWidget>

class TPlaceControlForm;
extern TPlaceControlForm *PlaceControlForm;

class TPlaceControlForm : public QWidget {
  Q_OBJECT
public:
  explicit TPlaceControlForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPlaceControlForm> instance_{PlaceControlForm, this};
};
