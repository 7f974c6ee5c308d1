#include "Compare.h"

TCompareForm *CompareForm = nullptr;

TCompareForm::TCompareForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "CompareForm", QStringLiteral("QZV Compare"), "Compare");
}
