#include "LabelEngPB.h"

TLabelEngPB *LabelEngPB = nullptr;

TLabelEngPB::TLabelEngPB(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("LabelEngPB"));
}
