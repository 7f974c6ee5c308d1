#pragma once
// The part lookup window: finds parts of the job's parts-database copy.

#include "StartUpWindows.h"

#include <QWidget>

class TSearchForm;
extern TSearchForm *SearchForm;

class TSearchForm : public QWidget {
  Q_OBJECT
public:
  explicit TSearchForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TSearchForm> instance_{SearchForm, this};
};
