#pragma once
// Which kinds of parts a print includes; shown modally by the print commands,
// which read the four boxes after "Print". Nothing here is stored.

#include "ui_PrintOptions.h"

#include <QDialog>

class TPrintOptionForm : public QDialog, public Ui::TPrintOptionForm {
  Q_OBJECT
public:
  explicit TPrintOptionForm(QWidget *parent = nullptr);
  ~TPrintOptionForm() override;

  // Checks all four boxes.
  void SetAll();
};

extern TPrintOptionForm *PrintOptionForm;
