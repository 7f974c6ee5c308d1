#include "PackModeless.h"

TPackModelessForm *PackModelessForm = nullptr;

TPackModelessForm::TPackModelessForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PackModelessForm",
                     QStringLiteral("User Commands:  Grid, Origin, Search, Pin"), nullptr);
}

void TPackModelessForm::RunCommand(const QString &) {}
