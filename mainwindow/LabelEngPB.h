#pragma once
// The label report module: kitting, tray and pill-box labels.

#include "StartUpWindows.h"

#include <QObject>

class TLabelEngPB;
extern TLabelEngPB *LabelEngPB;

class TLabelEngPB : public QObject {
  Q_OBJECT
public:
  explicit TLabelEngPB(QObject *parent = nullptr);

private:
  TInstanceSlot<TLabelEngPB> instance_{LabelEngPB, this};
};
