#pragma once
// The package rename map: old package names to new ones, read from a
// "*RENAMEBOM*" list when a file is named.

#include <QObject>

class TPackRename : public QObject {
  Q_OBJECT
public:
  explicit TPackRename(QObject *parent = nullptr);
  ~TPackRename() override;
};

extern TPackRename *PackRename;
