#include "ReadGerbers.h"

#include "StartUpWindows.h"

TRead274Form *Read274Form = nullptr;

TRead274Form::TRead274Form(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "Read274Form", QStringLiteral("Read Gerbers"), "Read274");
  Read274Form = this;
}

TRead274Form::~TRead274Form() {
  if (Read274Form == this)
    Read274Form = nullptr;
}
