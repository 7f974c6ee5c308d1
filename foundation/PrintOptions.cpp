#include "PrintOptions.h"

TPrintOptionForm *PrintOptionForm = nullptr;

TPrintOptionForm::TPrintOptionForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  PrintOptionForm = this;
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PrintBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TPrintOptionForm::~TPrintOptionForm() {
  if (PrintOptionForm == this)
    PrintOptionForm = nullptr;
}

void TPrintOptionForm::SetAll() {
  for (QCheckBox *box : {MachSMT, HandSMT, AllTHT, NoStuffs})
    box->setChecked(true);
}
