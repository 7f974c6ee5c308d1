#include "OutLine.h"

#include "StartUpWindows.h"

TOutLineForm *OutLineForm = nullptr;

TOutLineForm::TOutLineForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "OutLineForm", QStringLiteral("Define Outline"), "OutLine");
  OutLineForm = this;
}

TOutLineForm::~TOutLineForm() {
  if (OutLineForm == this)
    OutLineForm = nullptr;
}
