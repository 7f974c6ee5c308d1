#include "LoopEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

class TInputDropper : public QObject {
protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return QObject::eventFilter(watched, event);
    }
  }
};

} // namespace

void ProcessEventsDroppingInput() {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return;
  static TInputDropper dropper;
  app->installEventFilter(&dropper);
  QCoreApplication::processEvents();
  app->removeEventFilter(&dropper);
}
