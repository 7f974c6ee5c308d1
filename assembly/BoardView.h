#pragma once
// The assembly view: the board's layers and every part's package in place.

#include <QWidget>

class TBoardForm : public QWidget {
  Q_OBJECT
public:
  explicit TBoardForm(QWidget *parent = nullptr);
  ~TBoardForm() override;
};

extern TBoardForm *BoardForm;
