#include "BoardView.h"

TBoardForm *BoardForm = nullptr;

TBoardForm::TBoardForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "BoardForm", QStringLiteral("Assembly View"), "BoardForm");
}
