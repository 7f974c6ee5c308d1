#pragma once
// Long loops of the program let the windows repaint and the timers run as
// they go. User input that arrives meanwhile (mouse, keys, wheel) is dropped,
// not queued: a click during the loop does nothing, rather than running a
// command once the loop ends, when its window may be gone.

// Processes the pending events once, dropping user input.
void ProcessEventsDroppingInput();

class QWidget;

// While it lives, input aimed at the window (or its widgets) that the loops
// would drop is kept instead, and delivered in its order when it ends: the
// click that activated a window whose activation runs a loop still acts.
class TInputHold {
public:
  explicit TInputHold(QWidget *window);
  ~TInputHold();
  TInputHold(const TInputHold &) = delete;
  TInputHold &operator=(const TInputHold &) = delete;
};
