#pragma once
// The package picker's way into the package editor: fills the picker's
// editor entry for the life of this object, which start-up makes beside the
// editor.

#include "GlobalData.h"

#include <QObject>
#include <QString>

// Gives the editor its ".pkg" folder and the package's name, shows it
// modally and answers the name it holds when it closes.
QString RunPackageEditor(const QString &packIODir, const QString &packageName);

class TPackageEditEntry : public QObject {
  Q_OBJECT
public:
  explicit TPackageEditEntry(QObject *parent = nullptr);

private:
  THookBinder hooks_;
};
