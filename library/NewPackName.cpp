#include "NewPackName.h"

TPackNameForm *PackNameForm = nullptr;

TPackNameForm::TPackNameForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "PackNameForm", QStringLiteral("Save New Package Graphic"), "PackName");
}
