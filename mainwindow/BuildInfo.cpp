#include "BuildInfo.h"

#include "StartUpWindows.h"

TBuildInfoForm *BuildInfoForm = nullptr;

TBuildInfoForm::TBuildInfoForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "BuildInfoForm", QStringLiteral("Board Information"), "BuildInfo");
  BuildInfoForm = this;
}

TBuildInfoForm::~TBuildInfoForm() {
  if (BuildInfoForm == this)
    BuildInfoForm = nullptr;
}
