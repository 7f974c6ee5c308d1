#include "ReNum.h"

#include "StartUpWindows.h"

TReNumForm1 *ReNumForm1 = nullptr;

TReNumForm1::TReNumForm1(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "ReNumForm1", QStringLiteral("Renumber"), "ReNum");
  ReNumForm1 = this;
}

TReNumForm1::~TReNumForm1() {
  if (ReNumForm1 == this)
    ReNumForm1 = nullptr;
}
