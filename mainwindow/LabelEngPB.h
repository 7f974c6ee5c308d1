#pragma once
// The label report module: kitting, tray and pill-box labels.

#include <QObject>

class TLabelEngPB : public QObject {
  Q_OBJECT
public:
  explicit TLabelEngPB(QObject *parent = nullptr);
  ~TLabelEngPB() override;
};

extern TLabelEngPB *LabelEngPB;
