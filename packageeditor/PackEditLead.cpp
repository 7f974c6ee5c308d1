#include "PackEditLead.h"

#include "StartUpWindows.h"

TPackEditLeadForm *PackEditLeadForm = nullptr;

TPackEditLeadForm::TPackEditLeadForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "PackEditLeadForm", QStringLiteral("Lead Group"), "PackEditLead");
  PackEditLeadForm = this;
}

TPackEditLeadForm::~TPackEditLeadForm() {
  if (PackEditLeadForm == this)
    PackEditLeadForm = nullptr;
}
