#include "PartSearch.h"

#include "StartUpWindows.h"

TPartSearchForm *PartSearchForm = nullptr;

TPartSearchForm::TPartSearchForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PartSearchForm", QStringLiteral("Part Search"), "PartSearch");
  PartSearchForm = this;
}

TPartSearchForm::~TPartSearchForm() {
  if (PartSearchForm == this)
    PartSearchForm = nullptr;
}

void TPartSearchForm::ClearNodes() {
  // No search has kept any nodes yet.
}
