#include "LoopEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The windows whose input is held, and what was held for them.
struct THeldInput {
  QPointer<QWidget> Window;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> Events;
};
std::vector<THeldInput *> holds;

THeldInput *HoldFor(QObject *receiver) {
  for (THeldInput *hold : holds) {
    QWidget *window = hold->Window;
    if (!window)
      continue;
    if (auto *handle = qobject_cast<QWindow *>(receiver); handle && handle == window->windowHandle())
      return hold;
    if (auto *widget = qobject_cast<QWidget *>(receiver);
        widget && (widget == window || window->isAncestorOf(widget)))
      return hold;
  }
  return nullptr;
}

class TInputDropper : public QObject {
protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (IsInput(event)) {
      if (THeldInput *hold = HoldFor(watched))
        hold->Events.emplace_back(watched, event->clone());
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  static bool IsInput(const QEvent *event) {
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
      return false;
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

TInputHold::TInputHold(QWidget *window) {
  holds.push_back(new THeldInput{window, {}});
}

TInputHold::~TInputHold() {
  std::unique_ptr<THeldInput> hold(holds.back());
  holds.pop_back();
  for (auto &[receiver, event] : hold->Events)
    if (receiver && hold->Window && hold->Window->isVisible())
      QCoreApplication::sendEvent(receiver, event.get());
}
