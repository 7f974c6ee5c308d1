#pragma once
// The assembly view: the board's layers and every part's package in place.

#include "StartUpWindows.h"

#include <QWidget>

class TBoardForm;
extern TBoardForm *BoardForm;

class TBoardForm : public QWidget {
  Q_OBJECT
public:
  explicit TBoardForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TBoardForm> instance_{BoardForm, this};
};
