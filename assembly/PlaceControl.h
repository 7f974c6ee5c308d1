#pragma once
// Placement control of the assembly view: "Show Description" decides
// whether the cursor part's label shows its description or its part number.

#include "StartUpWindows.h"
#include "ui_PlaceControl.h"

#include <QWidget>

class TPlaceControlForm;
extern TPlaceControlForm *PlaceControlForm;

class TPlaceControlForm : public QWidget, public Ui::TPlaceControlForm {
  Q_OBJECT
public:
  explicit TPlaceControlForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPlaceControlForm> instance_{PlaceControlForm, this};
};
