#pragma once
// The KiCad viewer, a development aid: lists the parts of a KiCad file.

#include "StartUpWindows.h"

#include <QWidget>

class TKiCADForm;
extern TKiCADForm *KiCADForm;

class TKiCADForm : public QWidget {
  Q_OBJECT
public:
  explicit TKiCADForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TKiCADForm> instance_{KiCADForm, this};
};
