/*
 * Runs the event loop while dropping user input, and lets a window hold back its input until
 * later. ProcessEventsDroppingInput installs an application-wide filter for one processEvents
 * pass. The filter swallows every input event and keeps a copy when the receiver lies in a window
 * with a live TInputHold. Each TInputHold pushes onto a stack, so holds must end in reverse order
 * of creation. Its destructor pops the latest hold and replays the kept events, moving each click
 * to where its target now lies.
 */
#include "LoopEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The windows whose input is held, and what was held for them.
struct THeldEvent {
  QPointer<QObject> Receiver;
  std::unique_ptr<QEvent> Event;
  QVariant Target; // what a click was aimed at, when the hold tracks it
  QPoint At;       // where it was, in the window's coordinates
};
struct THeldInput {
  QPointer<QWidget> Window;
  TInputAim Aim;
  std::vector<THeldEvent> Events;
};
// These are owned here and freed when the hold ends.
std::vector<THeldInput *> holds;

THeldInput *HoldFor(QObject *receiver) {
  for (THeldInput *hold : holds) {
    QWidget *window = hold->Window;
    if (!window)
      continue;
    // The first matching hold wins. A QWindow receiver matches the window's native handle, and a
    // widget matches the window itself or any widget inside it.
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
        Keep(*hold, watched, event);
      // All input is swallowed, whether a hold keeps it or not.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  static void Keep(THeldInput &hold, QObject *receiver, QEvent *event) {
    // A clone is needed because the original event belongs to Qt and is gone after delivery.
    THeldEvent held{receiver, std::unique_ptr<QEvent>(event->clone()), {}, {}};
    // A target is recorded only for mouse events, and only when the hold has a Target function.
    if (auto *mouse = dynamic_cast<QMouseEvent *>(event); mouse && hold.Aim.Target) {
      held.At = InWindow(hold, receiver, mouse->position().toPoint());
      held.Target = hold.Aim.Target(held.At);
    }
    hold.Events.push_back(std::move(held));
  }
  static QPoint InWindow(const THeldInput &hold, QObject *receiver, QPoint at) {
    if (auto *widget = qobject_cast<QWidget *>(receiver); widget && hold.Window)
      return widget->mapTo(hold.Window, at);
    return at; // the window's own handle: already its coordinates
  }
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
  // The filter is removed after the pass, so input flows normally at other times.
  static TInputDropper dropper;
  app->installEventFilter(&dropper);
  QCoreApplication::processEvents();
  app->removeEventFilter(&dropper);
}

namespace {

// The held click moved onto where its target lies now; null when it is gone.
std::unique_ptr<QEvent> Reaimed(const THeldInput &hold, THeldEvent &held) {
  // Events with no target, or holds with no Find function, are replayed as they were kept.
  if (!held.Target.isValid() || !hold.Aim.Find)
    return std::move(held.Event);
  const std::optional<QPoint> now = hold.Aim.Find(held.Target);
  // A click whose target is gone is dropped.
  if (!now)
    return nullptr;
  const auto *mouse = static_cast<const QMouseEvent *>(held.Event.get());
  // A click kept at (10,20) whose target now lies at (15,20) is moved by (5,0) in every
  // coordinate.
  const QPointF by = QPointF(*now - held.At);
  auto moved = std::make_unique<QMouseEvent>(
      mouse->type(), mouse->position() + by, mouse->scenePosition() + by,
      mouse->globalPosition() + by, mouse->button(), mouse->buttons(), mouse->modifiers(),
      mouse->pointingDevice());
  moved->setTimestamp(mouse->timestamp());
  return moved;
}

} // namespace

TInputHold::TInputHold(QWidget *window, TInputAim aim) {
  holds.push_back(new THeldInput{window, std::move(aim), {}});
}

TInputHold::~TInputHold() {
  // The hold made last is the one that ends.
  std::unique_ptr<THeldInput> hold(holds.back());
  holds.pop_back();
  for (THeldEvent &held : hold->Events) {
    // Events are dropped when their receiver was destroyed or the window is gone or hidden.
    if (!held.Receiver || !hold->Window || !hold->Window->isVisible())
      continue;
    if (const std::unique_ptr<QEvent> event = Reaimed(*hold, held))
      QCoreApplication::sendEvent(held.Receiver, event.get());
  }
}
