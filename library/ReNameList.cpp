/*
 * Creates the single rename map; BOM leaves every package name unchanged.
 */
#include "ReNameList.h"

TPackRename *PackRename = nullptr;

TPackRename::TPackRename(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("PackRename"));
}

void TPackRename::BOM(QString &) const {}
