#include "VA4_Import.h"

#include "Messages.h"
#include "PV_DMod.h"
#include "PartIndex.h"
#include "StartUpWindows.h"

#include <QLabel>
#include <QVBoxLayout>

TPV4_Form *VA4_Form = nullptr;

TPV4_Form::TPV4_Form(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "VA4_Form", QStringLiteral("VA4_Import"), "VA4");
  CntLabel = new QLabel(this);
  CntLabel->setObjectName(QStringLiteral("CntLabel"));
  (new QVBoxLayout(this))->addWidget(CntLabel);
  PartIndexHooks.ShowCount = [this](const QString &text) { CntLabel->setText(text); };
  VA4_Form = this;
}

TPV4_Form::~TPV4_Form() {
  if (VA4_Form == this) {
    VA4_Form = nullptr;
    PartIndexHooks.ShowCount = nullptr;
  }
}

void TPV4_Form::SynctoPV() {
  if (!PVData || !PVData->PV6Connection.Connected()) {
    ShowMessage(QStringLiteral("P&V Database not Found: ") +
                (PVData ? PVData->PV_FilePathName : QString()));
    return;
  }
  // The copy of the parts comes with the import window's own work.
}
