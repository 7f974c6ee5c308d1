#include "PrintOptions.h"

TPrintOptionForm *PrintOptionForm = nullptr;
TPrintParts PrintParts;

TPrintOptionForm::TPrintOptionForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  PrintOptionForm = this;
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PrintBtn, &QPushButton::clicked, this, &QDialog::accept);
  for (QCheckBox *box : {MachSMT, HandSMT, AllTHT, NoStuffs})
    connect(box, &QCheckBox::toggled, this, [this] { BoxesChanged(); });
  BoxesChanged();
}

TPrintOptionForm::~TPrintOptionForm() {
  if (PrintOptionForm == this)
    PrintOptionForm = nullptr;
}

void TPrintOptionForm::SetAll() {
  for (QCheckBox *box : {MachSMT, HandSMT, AllTHT, NoStuffs})
    box->setChecked(true);
}

void TPrintOptionForm::BoxesChanged() {
  PrintParts = {MachSMT->isChecked(), HandSMT->isChecked(), AllTHT->isChecked(),
                NoStuffs->isChecked()};
}
