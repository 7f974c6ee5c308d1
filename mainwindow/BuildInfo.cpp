#include "BuildInfo.h"

TBuildInfoForm *BuildInfoForm = nullptr;

TBuildInfoForm::TBuildInfoForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "BuildInfoForm", QStringLiteral("Board Information"), "BuildInfo");
}
