#include "PinPad.h"

#include "StartUpWindows.h"

TPinPadForm *PinPadForm = nullptr;

TPinPadForm::TPinPadForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PinPadForm", QStringLiteral("Pin & Pad Edit"), "PinPad");
  PinPadForm = this;
}

TPinPadForm::~TPinPadForm() {
  if (PinPadForm == this)
    PinPadForm = nullptr;
}
