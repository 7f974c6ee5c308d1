#include "BoardView.h"

#include "StartUpWindows.h"

TBoardForm *BoardForm = nullptr;

TBoardForm::TBoardForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "BoardForm", QStringLiteral("Assembly View"), "BoardForm");
  BoardForm = this;
}

TBoardForm::~TBoardForm() {
  if (BoardForm == this)
    BoardForm = nullptr;
}
