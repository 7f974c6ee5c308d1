#pragma once
// The decal map window: edits the job's decal map table, kept in a decal
// map file.

#include "StartUpWindows.h"

#include <QWidget>

class QLineEdit;
class TDataTable;
class TDecalMapForm;
extern TDecalMapForm *DecalMapForm;

// Defines the decal map table anew, empty and open, ordered by the name it
// maps (MyDecalNameIndex, without regard to letter case): KeyField,
// MyDecalName (a designator, a designator prefix "*" decal key, or a decal)
// and UsrDecalName (the decal to use instead).
void CreateDecalNameMapTable(TDataTable &table);

class TDecalMapForm : public QWidget {
  Q_OBJECT
public:
  explicit TDecalMapForm(QWidget *parent = nullptr);
  ~TDecalMapForm() override;

  QLineEdit *DecalMapFileName; // kept in the settings

private:
  TInstanceSlot<TDecalMapForm> instance_{DecalMapForm, this};
};
