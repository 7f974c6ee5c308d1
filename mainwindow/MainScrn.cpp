#include "MainScrn.h"

#include "TarnwickVersion.h"

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tarnwick ") + QStringLiteral(TARNWICK_VERSION));
  resize(1024, 700);
  CreateLineItemArea();
}
