#include "LineItemEditor.h"

TLineItemEditor::TLineItemEditor(QWidget *parent) : QGroupBox(parent) {
  setupUi(this);
  setObjectName(QStringLiteral("LineItemEditBox"));
  SCHValue->setVisible(false);
}

void TLineItemEditor::SetRadio(QRadioButton *button, bool checked) {
  if (button->isChecked() == checked)
    return;
  if (checked) {
    button->setChecked(true);
    return;
  }
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}
