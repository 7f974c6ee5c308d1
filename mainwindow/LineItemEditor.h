#pragma once
// The "Line Item Editor" group box below the main tree: the fields of a line
// item's first part, the designator list, and the status counters. The main
// window binds its handlers to these controls (MainScrnEdit.cpp).

#include "ui_LineItemEditor.h"

#include <QGroupBox>

class TLineItemEditor : public QGroupBox, public Ui::TLineItemEditor {
  Q_OBJECT
public:
  explicit TLineItemEditor(QWidget *parent = nullptr);

  // Sets a radio button as the program does: checking one that was not
  // checked runs its handlers; unchecking lets both of a pair be clear.
  static void SetRadio(QRadioButton *button, bool checked);

  // The fields of a part, off while an attached file (which has only its
  // description) is loaded. The presence boxes follow presenceAllowed too.
  void EnablePartFields(bool on, bool presenceAllowed);
};
