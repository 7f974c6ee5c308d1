#include "TrayLabels.h"

#include "StartUpWindows.h"

TTrayLabelForm *TrayLabelForm = nullptr;

TTrayLabelForm::TTrayLabelForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "TrayLabelForm", QStringLiteral("Tray Labels"), "TrayLabels");
  TrayLabelForm = this;
}

TTrayLabelForm::~TTrayLabelForm() {
  if (TrayLabelForm == this)
    TrayLabelForm = nullptr;
}
