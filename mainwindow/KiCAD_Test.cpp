#include "KiCAD_Test.h"

TKiCADForm *KiCADForm = nullptr;

TKiCADForm::TKiCADForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "KiCADForm", QStringLiteral("KiCAD"), nullptr);
}
