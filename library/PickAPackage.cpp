#include "PickAPackage.h"

#include "StartUpWindows.h"

#include <QLabel>
#include <QVBoxLayout>

TPickPackageForm *PickPackageForm = nullptr;

TPickPackageForm::TPickPackageForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PickPackageForm", QStringLiteral("Pick A Package"), "PickPack");
  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  (new QVBoxLayout(this))->addWidget(CountLabel);
}
