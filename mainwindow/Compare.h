#pragma once
// Job comparison: the open job against another job or input.

#include "StartUpWindows.h"

#include <QDialog>

class TCompareForm;
extern TCompareForm *CompareForm;

class TCompareForm : public QDialog {
  Q_OBJECT
public:
  explicit TCompareForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TCompareForm> instance_{CompareForm, this};
};
