/*
 * Runs the line-item editor group box. It hides the schematic value field, switches the part
 * fields on or off, and reads or writes all field contents as one TFields value. TextFields and
 * BoxFields fix one order that both arrays share, so Fields and ApplyChanges pair entry i with the
 * same widget. ApplyChanges writes only the entries where the user's copy differs from the loaded
 * one.
 */
#include "LineItemEditor.h"

#include "RadioButtons.h"

TLineItemEditor::TLineItemEditor(QWidget *parent) : QGroupBox(parent) {
  setupUi(this);
  setObjectName(QStringLiteral("LineItemEditBox"));
  SCHValue->setVisible(false);
}

void TLineItemEditor::EnablePartFields(bool on, bool presenceAllowed) {
  // The labels are switched together with their fields.
  for (QWidget *w : std::initializer_list<QWidget *>{
           Memo1, Kelt_PNum, BOMValue, PCBDecal, Package, Stuffed, SideGroup, PlacementGroup,
           PartTypeGroup, Memo1Label, Kelt_PNumLabel, BOMValueLabel, PCBDecalLabel, PackageLabel})
    w->setEnabled(on);
  // The three presence boxes are on only when both flags allow it.
  for (QWidget *w : std::initializer_list<QWidget *>{InBOM, InSCH, InPCB})
    w->setEnabled(on && presenceAllowed);
}

void TLineItemEditor::SetRadio(QRadioButton *button, bool checked) {
  SetRadioChecked(button, checked);
}

namespace {

// The fields of TLineItemEditor::TFields, in its order.
std::array<QWidget *, 7> TextFields(const TLineItemEditor &e) {
  // This order must match TFields::Texts; SCHValue is included even though it is hidden.
  return {e.Memo1, e.Kelt_PNum, e.BOMValue, e.SCHValue, e.PCBDecal, e.Package, e.Description};
}
std::array<QAbstractButton *, 10> BoxFields(const TLineItemEditor &e) {
  return {e.Stuffed, e.InBOM, e.InSCH, e.InPCB, e.Toppart,
          e.BotPart, e.MachPart, e.HandPart, e.SMTPart, e.THTPart};
}

QString TextOf(const QWidget *field) {
  if (const auto *memo = qobject_cast<const QPlainTextEdit *>(field))
    return memo->toPlainText();
  return static_cast<const QLineEdit *>(field)->text();
}

void SetTextOf(QWidget *field, const QString &text) {
  if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
    memo->setPlainText(text);
  else
    static_cast<QLineEdit *>(field)->setText(text);
}

} // namespace

TLineItemEditor::TFields TLineItemEditor::Fields() const {
  TFields f;
  const auto texts = TextFields(*this);
  // Entry i of Texts comes from widget i of TextFields, the same pairing that ApplyChanges relies
  // on.
  for (size_t i = 0; i < texts.size(); ++i)
    f.Texts[i] = TextOf(texts[i]);
  const auto boxes = BoxFields(*this);
  for (size_t i = 0; i < boxes.size(); ++i)
    f.Boxes[i] = boxes[i]->isChecked();
  return f;
}

void TLineItemEditor::ApplyChanges(const TFields &loaded, const TFields &shown) {
  const auto texts = TextFields(*this);
  for (size_t i = 0; i < texts.size(); ++i)
    if (shown.Texts[i] != loaded.Texts[i])
      SetTextOf(texts[i], shown.Texts[i]);
  const auto boxes = BoxFields(*this);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (shown.Boxes[i] == loaded.Boxes[i])
      continue;
    // Radio buttons go through SetRadio, which runs their handlers when checking and allows a pair
    // to be left clear.
    if (auto *radio = qobject_cast<QRadioButton *>(boxes[i]))
      SetRadio(radio, shown.Boxes[i]);
    else
      boxes[i]->setChecked(shown.Boxes[i]);
  }
}
