/*
 * Creates the unshown Renumber window, whose position the settings keep.
 */
#include "ReNum.h"

TReNumForm1 *ReNumForm1 = nullptr;

TReNumForm1::TReNumForm1(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "ReNumForm1", QStringLiteral("Renumber"), "ReNum");
}
