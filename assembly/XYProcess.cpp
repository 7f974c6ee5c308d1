#include "XYProcess.h"

TXYEditForm *XYEditForm = nullptr;

TXYEditForm::TXYEditForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "XYEditForm", QStringLiteral("XY Assignment"), "XYEdit");
}
