#include "PlaceControl.h"

#include "StartUpWindows.h"

TPlaceControlForm *PlaceControlForm = nullptr;

TPlaceControlForm::TPlaceControlForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PlaceControlForm", QStringLiteral("Placement Control"), "PlaceCtrl");
  PlaceControlForm = this;
}

TPlaceControlForm::~TPlaceControlForm() {
  if (PlaceControlForm == this)
    PlaceControlForm = nullptr;
}
