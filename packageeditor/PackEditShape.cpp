/*
 * Defines the shape dialog's global pointer and its constructor, which calls SetUpStartUpWindow.
 */
#include "PackEditShape.h"

TPackEditShapeForm *PackEditShapeForm = nullptr;

TPackEditShapeForm::TPackEditShapeForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "PackEditShapeForm", QStringLiteral("Shape"), "PackEditShape");
}
