#include "StartUpWindows.h"

#include "FormEvents.h"
#include "ModalKeeper.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// A modal window cannot be minimised away: while it is open every other
// window of the program ignores the user, so it comes straight back. This
// holds for every modal window the program opens (question boxes, file and
// printer choosers, its own dialogs), so the keeper watches the whole
// application rather than each window.
class TModalKeeper : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
      auto *window = static_cast<QWidget *>(watched);
      if (window->isWindow() && window->isModal() && window->isMinimized())
        QTimer::singleShot(0, window, [window] {
          if (window->isModal() && window->isMinimized())
            ShowRestored(window);
        });
    }
    return QObject::eventFilter(watched, event);
  }
};

} // namespace

void KeepModalWindowsUp() {
  // One keeper per application: it goes with the application.
  static QPointer<TModalKeeper> keeper;
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || (keeper && keeper->parent() == app))
    return;
  keeper = new TModalKeeper(app);
  app->installEventFilter(keeper);
}

void SetUpStartUpWindow(QWidget *window, const char *name, const QString &caption,
                        const char *settingsPrefix) {
  window->setObjectName(QLatin1String(name));
  window->setWindowTitle(caption);
  KeepModalWindowsUp();
  if (settingsPrefix)
    RegisterFormSettings(QLatin1String(settingsPrefix), window);
}
