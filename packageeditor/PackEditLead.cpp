/*
 * Defines the lead-group dialog's global pointer and its constructor, which calls
 * SetUpStartUpWindow.
 */
#include "PackEditLead.h"

TPackEditLeadForm *PackEditLeadForm = nullptr;

TPackEditLeadForm::TPackEditLeadForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "PackEditLeadForm", QStringLiteral("Lead Group"), "PackEditLead");
}
