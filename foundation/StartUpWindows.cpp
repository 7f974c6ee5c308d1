#include "StartUpWindows.h"

#include "FormEvents.h"
#include "ModalKeeper.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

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

// Sees the Esc that reaches the window (sent to it or passed up by the
// control with the focus), lets the window have it first, and closes the
// window when the window left it unused too.
class TEscapeCloser : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (passing_ || watched != parent() || event->type() != QEvent::KeyPress)
      return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
      return false;
    auto *window = static_cast<QWidget *>(watched);
    std::unique_ptr<QKeyEvent> own(key->clone());
    own->setAccepted(true);
    passing_ = true;
    QCoreApplication::sendEvent(window, own.get());
    passing_ = false;
    if (!own->isAccepted())
      window->close();
    return true;
  }

private:
  bool passing_ = false;
};

} // namespace

void EscapeClosesWindow(QWidget *window) {
  window->installEventFilter(new TEscapeCloser(window));
}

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
