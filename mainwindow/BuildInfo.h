#pragma once
// Build information of the board: counts of parts and line items.

#include "StartUpWindows.h"

#include <QWidget>

class TBuildInfoForm;
extern TBuildInfoForm *BuildInfoForm;

class TBuildInfoForm : public QWidget {
  Q_OBJECT
public:
  explicit TBuildInfoForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TBuildInfoForm> instance_{BuildInfoForm, this};
};
