#include "TrayLabels.h"

TTrayLabelForm *TrayLabelForm = nullptr;

TTrayLabelForm::TTrayLabelForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "TrayLabelForm", QStringLiteral("Tray Labels"), "TrayLabels");
}
