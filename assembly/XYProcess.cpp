#include "XYProcess.h"

#include "StartUpWindows.h"

TXYEditForm *XYEditForm = nullptr;

TXYEditForm::TXYEditForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "XYEditForm", QStringLiteral("XY Assignment"), "XYEdit");
  XYEditForm = this;
}

TXYEditForm::~TXYEditForm() {
  if (XYEditForm == this)
    XYEditForm = nullptr;
}
