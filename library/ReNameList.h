#pragma once
// The package rename map: old package names to new ones. No command gives
// it a rename list, so every package keeps its name.

#include "StartUpWindows.h"

#include <QObject>
#include <QString>

class TPackRename;
extern TPackRename *PackRename;

class TPackRename : public QObject {
  Q_OBJECT
public:
  explicit TPackRename(QObject *parent = nullptr);

  // The job reader asks for every package name; the name stays as it is.
  void BOM(QString &packageName) const;

private:
  TInstanceSlot<TPackRename> instance_{PackRename, this};
};
