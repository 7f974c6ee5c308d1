#pragma once
// What every window created at start-up shares: its object name (the name
// the rest of the program and the settings know it by), its caption, the
// position the settings ini keeps for it, and that while it is modal it
// cannot stay minimised.

#include <QString>

class QWidget;

// settingsPrefix: the window's prefix in the ini's "Forms" section, or
// nullptr for a window whose position is not kept.
void SetUpStartUpWindow(QWidget *window, const char *name, const QString &caption,
                        const char *settingsPrefix);

// A window that is no dialog closes on a plain Esc as its close box closes
// it (through its own close handling), once the control with the focus and
// the window have left the key unused: an Esc that ends a cell's edit or a
// mode does only that. (CloseOnEscape, in Settings.h, closes at once.)
void EscapeClosesWindow(QWidget *window);

// Points a module's global instance at the object for the object's life.
template <class T> class TInstanceSlot {
public:
  TInstanceSlot(T *&slot, T *self) : slot_(slot), self_(self) { slot_ = self; }
  ~TInstanceSlot() {
    if (slot_ == self_)
      slot_ = nullptr;
  }
  TInstanceSlot(const TInstanceSlot &) = delete;
  TInstanceSlot &operator=(const TInstanceSlot &) = delete;

private:
  T *&slot_;
  T *self_;
};
