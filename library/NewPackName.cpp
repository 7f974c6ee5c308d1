#include "NewPackName.h"

#include "StartUpWindows.h"

TPackNameForm *PackNameForm = nullptr;

TPackNameForm::TPackNameForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "PackNameForm", QStringLiteral("Save New Package Graphic"), "PackName");
  PackNameForm = this;
}

TPackNameForm::~TPackNameForm() {
  if (PackNameForm == this)
    PackNameForm = nullptr;
}
