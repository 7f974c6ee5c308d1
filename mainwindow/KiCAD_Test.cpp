#include "KiCAD_Test.h"

#include "StartUpWindows.h"

TKiCADForm *KiCADForm = nullptr;

TKiCADForm::TKiCADForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "KiCADForm", QStringLiteral("KiCAD"), nullptr);
  KiCADForm = this;
}

TKiCADForm::~TKiCADForm() {
  if (KiCADForm == this)
    KiCADForm = nullptr;
}
