#include "StartUpWindows.h"

#include "FormEvents.h"
#include "Settings.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace {

// A modal window cannot be minimised away: while it is open every other
// window of the program ignores the user, so it comes straight back.
class TModalKeeper : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::WindowStateChange) {
      auto *window = static_cast<QWidget *>(watched);
      if (window->isModal() && window->isMinimized())
        QTimer::singleShot(0, window, [window] {
          if (window->isModal() && window->isMinimized())
            ShowRestored(window);
        });
    }
    return QObject::eventFilter(watched, event);
  }
};

} // namespace

void SetUpStartUpWindow(QWidget *window, const char *name, const QString &caption,
                        const char *settingsPrefix) {
  window->setObjectName(QLatin1String(name));
  window->setWindowTitle(caption);
  window->installEventFilter(new TModalKeeper(window));
  if (settingsPrefix)
    RegisterFormSettings(QLatin1String(settingsPrefix), window);
}
