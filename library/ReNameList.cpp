#include "ReNameList.h"

TPackRename *PackRename = nullptr;

TPackRename::TPackRename(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("PackRename"));
  PackRename = this;
}

TPackRename::~TPackRename() {
  if (PackRename == this)
    PackRename = nullptr;
}
