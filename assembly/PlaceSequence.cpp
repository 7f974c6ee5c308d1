#include "PlaceSequence.h"

#include "StartUpWindows.h"

TPlaceSequenceForm *PlaceSequenceForm = nullptr;

TPlaceSequenceForm::TPlaceSequenceForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PlaceSequenceForm", QStringLiteral("Place Sequence"), "PlaceSequ");
  PlaceSequenceForm = this;
}

TPlaceSequenceForm::~TPlaceSequenceForm() {
  if (PlaceSequenceForm == this)
    PlaceSequenceForm = nullptr;
}
