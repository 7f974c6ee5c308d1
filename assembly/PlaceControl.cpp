/*
 * Builds the placement control window from its designed form and sets it up as a start-up window.
 */
#include "PlaceControl.h"

TPlaceControlForm *PlaceControlForm = nullptr;

TPlaceControlForm::TPlaceControlForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "PlaceControlForm", QStringLiteral("Placement Control"), "PlaceCtrl");
}
