#include "ReadGerbers.h"

TRead274Form *Read274Form = nullptr;

TRead274Form::TRead274Form(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "Read274Form", QStringLiteral("Read Gerbers"), "Read274");
}
