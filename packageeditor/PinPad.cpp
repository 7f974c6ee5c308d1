#include "PinPad.h"

TPinPadForm *PinPadForm = nullptr;

TPinPadForm::TPinPadForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PinPadForm", QStringLiteral("Pin & Pad Edit"), "PinPad");
}

void TPinPadForm::Update() {}
