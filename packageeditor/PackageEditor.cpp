#include "PackageEditor.h"

#include "StartUpWindows.h"

TPackageEditForm *PackageEditForm = nullptr;
bool PinWizardRunning = false;

TPackageEditForm::TPackageEditForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PackageEditForm", QStringLiteral("Package Editor"), "Package");
  PackageEditForm = this;
}

TPackageEditForm::~TPackageEditForm() {
  if (PackageEditForm == this)
    PackageEditForm = nullptr;
}
