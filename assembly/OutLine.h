#pragma once
// Board outline entry.

#include "StartUpWindows.h"

#include <QWidget>

class TOutLineForm;
extern TOutLineForm *OutLineForm;

class TOutLineForm : public QWidget {
  Q_OBJECT
public:
  explicit TOutLineForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TOutLineForm> instance_{OutLineForm, this};
};
