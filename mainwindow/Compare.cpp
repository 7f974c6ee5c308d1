#include "Compare.h"

#include "StartUpWindows.h"

TCompareForm *CompareForm = nullptr;

TCompareForm::TCompareForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "CompareForm", QStringLiteral("QZV Compare"), "Compare");
  CompareForm = this;
}

TCompareForm::~TCompareForm() {
  if (CompareForm == this)
    CompareForm = nullptr;
}
