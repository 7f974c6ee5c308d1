#include "PrintOptions.h"

#include "FormEvents.h"

#include <QFontMetrics>

#include <algorithm>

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
  // The boxes alone make a window narrower than its caption: the title bar
  // would cut "Print Options". Room for the caption in a bold title font,
  // the window menu and the title bar's buttons.
  QFont title = font();
  title.setBold(true);
  setMinimumWidth(std::max(minimumSizeHint().width(),
                           QFontMetrics(title).horizontalAdvance(windowTitle()) + 4 * 40));
}

TPrintOptionForm::~TPrintOptionForm() {
  if (PrintOptionForm == this)
    PrintOptionForm = nullptr;
}

void TPrintOptionForm::SetAll() {
  for (QCheckBox *box : {MachSMT, HandSMT, AllTHT, NoStuffs})
    box->setChecked(true);
}

void TPrintOptionForm::showEvent(QShowEvent *event) {
  if (IsFormOpening(event))
    atOpening_ = PrintParts;
  QDialog::showEvent(event);
}

void TPrintOptionForm::reject() {
  MachSMT->setChecked(atOpening_.MachSMT);
  HandSMT->setChecked(atOpening_.HandSMT);
  AllTHT->setChecked(atOpening_.AllTHT);
  NoStuffs->setChecked(atOpening_.NoStuffs);
  QDialog::reject();
}

void TPrintOptionForm::BoxesChanged() {
  PrintParts = {MachSMT->isChecked(), HandSMT->isChecked(), AllTHT->isChecked(),
                NoStuffs->isChecked()};
}
