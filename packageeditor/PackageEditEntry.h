#pragma once
// The package picker's way into the package editor: fills the picker's
// editor entry for the life of this object, which start-up makes beside the
// editor.

#include "GlobalData.h"
#include "PickAPackage.h"

#include <QObject>
#include <QString>

#include <functional>

// Gives the editor its ".pkg" folder, the package's name and the picker's
// store for a changed package, shows it modally and answers the name it
// holds when it closes.
QString RunPackageEditor(const QString &packIODir, const QString &packageName,
                         const TStoreEdited &store);

class TPackageEditEntry : public QObject {
  Q_OBJECT
public:
  explicit TPackageEditEntry(QObject *parent = nullptr);

private:
  THookBinder hooks_;
};
