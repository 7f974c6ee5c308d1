#include "PackageEditor.h"

#include "StartUpWindows.h"

TPackageEditForm *PackageEditForm = nullptr;
bool PinWizardRunning = false;

TPackageEditForm::TPackageEditForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PackageEditForm", QStringLiteral("Package Editor"), "Package");
  setMinimumSize(480, 360); // the settings' default size is 0 by 0
}
