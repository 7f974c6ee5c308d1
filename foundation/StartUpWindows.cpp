#include "StartUpWindows.h"

#include "Settings.h"

#include <QWidget>

void SetUpStartUpWindow(QWidget *window, const char *name, const QString &caption,
                        const char *settingsPrefix) {
  window->setObjectName(QLatin1String(name));
  window->setWindowTitle(caption);
  if (settingsPrefix)
    RegisterFormSettings(QLatin1String(settingsPrefix), window);
}
