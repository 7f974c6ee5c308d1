#pragma once
// The renumber window; never shown, the settings keep only its position.

#include "StartUpWindows.h"

#include <QWidget>

class TReNumForm1;
extern TReNumForm1 *ReNumForm1;

class TReNumForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TReNumForm1(QWidget *parent = nullptr);

private:
  TInstanceSlot<TReNumForm1> instance_{ReNumForm1, this};
};
