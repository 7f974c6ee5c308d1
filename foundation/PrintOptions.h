#pragma once
// Which kinds of parts a print includes; shown modally by the print commands.
// The four boxes are mirrored into PrintParts, which the drawing reads.
// Nothing here is stored.

#include "ui_PrintOptions.h"

#include <QDialog>

// The kinds of parts the assembly drawing prints, as the boxes are checked.
struct TPrintParts {
  bool MachSMT = true;  // "MachSMT"
  bool HandSMT = true;  // "Hand SMT"
  bool AllTHT = true;   // "All THT"
  bool NoStuffs = true; // "No Stuff Parts"
  friend bool operator==(const TPrintParts &, const TPrintParts &) = default;
};
extern TPrintParts PrintParts;

class TPrintOptionForm : public QDialog, public Ui::TPrintOptionForm {
  Q_OBJECT
public:
  explicit TPrintOptionForm(QWidget *parent = nullptr);
  ~TPrintOptionForm() override;

  // Checks all four boxes.
  void SetAll();

  // Cancel (also Esc and the title bar's X) leaves the boxes as they were
  // when the window opened.
  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void BoxesChanged();

  TPrintParts atOpening_;
};

extern TPrintOptionForm *PrintOptionForm;
