#include "PlaceSequence.h"

TPlaceSequenceForm *PlaceSequenceForm = nullptr;

TPlaceSequenceForm::TPlaceSequenceForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PlaceSequenceForm", QStringLiteral("Place Sequence"), "PlaceSequ");
}
