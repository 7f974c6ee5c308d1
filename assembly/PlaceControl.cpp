#include "PlaceControl.h"

TPlaceControlForm *PlaceControlForm = nullptr;

TPlaceControlForm::TPlaceControlForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PlaceControlForm", QStringLiteral("Placement Control"), "PlaceCtrl");
}
