#include "LineItemEditor.h"

#include "RadioButtons.h"

TLineItemEditor::TLineItemEditor(QWidget *parent) : QGroupBox(parent) {
  setupUi(this);
  setObjectName(QStringLiteral("LineItemEditBox"));
  SCHValue->setVisible(false);
}

void TLineItemEditor::EnablePartFields(bool on, bool presenceAllowed) {
  for (QWidget *w : std::initializer_list<QWidget *>{
           Memo1, Kelt_PNum, BOMValue, PCBDecal, Package, Stuffed, SideGroup, PlacementGroup,
           PartTypeGroup, Memo1Label, Kelt_PNumLabel, BOMValueLabel, PCBDecalLabel, PackageLabel})
    w->setEnabled(on);
  for (QWidget *w : std::initializer_list<QWidget *>{InBOM, InSCH, InPCB})
    w->setEnabled(on && presenceAllowed);
}

void TLineItemEditor::SetRadio(QRadioButton *button, bool checked) {
  SetRadioChecked(button, checked);
}
