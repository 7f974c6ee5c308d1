#pragma once
// XY assignment: turns a point picked on the Gerber image into job data.

#include "StartUpWindows.h"

#include <QWidget>

class TXYEditForm;
extern TXYEditForm *XYEditForm;

class TXYEditForm : public QWidget {
  Q_OBJECT
public:
  explicit TXYEditForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TXYEditForm> instance_{XYEditForm, this};
};
