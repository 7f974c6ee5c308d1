#pragma once
// The package rename map: old package names to new ones, read from a
// "*RENAMEBOM*" list when a file is named.

#include "StartUpWindows.h"

#include <QObject>

class TPackRename;
extern TPackRename *PackRename;

class TPackRename : public QObject {
  Q_OBJECT
public:
  explicit TPackRename(QObject *parent = nullptr);

private:
  TInstanceSlot<TPackRename> instance_{PackRename, this};
};
