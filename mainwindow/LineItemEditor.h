#pragma once
// The "Line Item Editor" group box below the main tree: the fields of a line
// item's first part, the designator list, and the status counters. The main
// window binds its handlers to these controls (MainScrnEdit.cpp).

#include "ui_LineItemEditor.h"

#include <QGroupBox>
#include <QString>
#include <array>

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

  // What the fields show: the texts (designators, part number, the two
  // values, decal, package, description) and the boxes and buttons
  // (stuffed, the three presence boxes, top, bottom, machine, hand, SMT,
  // THT), each in that order.
  struct TFields {
    std::array<QString, 7> Texts;
    std::array<bool, 10> Boxes{};
    bool operator==(const TFields &) const = default;
  };
  TFields Fields() const;
  // Puts back into the fields what `shown` holds where it differs from
  // `loaded`: the changes made since the fields showed `loaded`.
  void ApplyChanges(const TFields &loaded, const TFields &shown);
};

// Changes typed or picked into the editor that a rebuild of the tree carries
// over to the row it highlights again.
struct TEditorEdits {
  TLineItemEditor::TFields Loaded; // what the fields showed when last loaded
  // Carried over a rebuild: the fields as loaded then and as the user left
  // them, of the row with this first designator at this tree level.
  bool Pending = false;
  TLineItemEditor::TFields PendingLoaded, Shown;
  QString RefDes;
  int Level = -1;
  bool SideChanged = false, PartKindChanged = false, PlacementChanged = false;
  // The changes above outlived their row (it is gone, or hidden in a closed
  // branch, and the user kept them): the editor shows them without
  // designators, UpDate makes no part of them, and the next line item or
  // part highlighted takes them over its own values.
  bool Kept = false;
};
