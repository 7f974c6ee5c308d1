#include "OutLine.h"

TOutLineForm *OutLineForm = nullptr;

TOutLineForm::TOutLineForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "OutLineForm", QStringLiteral("Define Outline"), "OutLine");
}
