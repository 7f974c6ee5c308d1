#pragma once
// Long loops of the program let the windows repaint and the timers run as
// they go. User input that arrives meanwhile (mouse, keys, wheel) is dropped,
// not queued: a click during the loop does nothing, rather than running a
// command once the loop ends, when its window may be gone.

// Processes the pending events once, dropping user input.
void ProcessEventsDroppingInput();

#include <QPoint>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

// What a held click was aimed at, for a window whose loop may move what lies
// under the mouse (a list filled anew). Points are in the window's
// coordinates. Target names what lies under a click as it arrives (an
// invalid value: nothing it tracks, the click is delivered as it came);
// Find gives where that thing lies when the click is delivered, or nothing
// when it is gone, and the click is then dropped.
struct TInputAim {
  std::function<QVariant(QPoint at)> Target;
  std::function<std::optional<QPoint>(const QVariant &target)> Find;
};

// While it lives, input aimed at the window (or its widgets) that the loops
// would drop is kept instead, and delivered in its order when it ends: the
// click that activated a window whose activation runs a loop still acts,
// on what it was aimed at when an aim is given.
class TInputHold {
public:
  explicit TInputHold(QWidget *window, TInputAim aim = {});
  ~TInputHold();
  TInputHold(const TInputHold &) = delete;
  TInputHold &operator=(const TInputHold &) = delete;
};
