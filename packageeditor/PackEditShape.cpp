#include "PackEditShape.h"

#include "StartUpWindows.h"

TPackEditShapeForm *PackEditShapeForm = nullptr;

TPackEditShapeForm::TPackEditShapeForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "PackEditShapeForm", QStringLiteral("Shape"), "PackEditShape");
  PackEditShapeForm = this;
}

TPackEditShapeForm::~TPackEditShapeForm() {
  if (PackEditShapeForm == this)
    PackEditShapeForm = nullptr;
}
