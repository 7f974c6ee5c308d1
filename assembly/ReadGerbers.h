#pragma once
// The Read Gerbers window: reads the job's six Gerber layers.

#include "StartUpWindows.h"

#include <QWidget>

class TRead274Form;
extern TRead274Form *Read274Form;

class TRead274Form : public QWidget {
  Q_OBJECT
public:
  explicit TRead274Form(QWidget *parent = nullptr);

private:
  TInstanceSlot<TRead274Form> instance_{Read274Form, this};
};
