#pragma once
// Placement sequence entry of the assembly view.

#include "StartUpWindows.h"

#include <QWidget>

class TPlaceSequenceForm;
extern TPlaceSequenceForm *PlaceSequenceForm;

class TPlaceSequenceForm : public QWidget {
  Q_OBJECT
public:
  explicit TPlaceSequenceForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPlaceSequenceForm> instance_{PlaceSequenceForm, this};
};
