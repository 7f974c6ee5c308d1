#pragma once
// The main window's first showing starts one-shot timers: on a start that
// asks for it, the reminder to read the manual (its message, then the About
// window given the focus), and with "/SPN" the pending open. They fire
// 100 ms later, in whatever step a test has reached by then on a busy
// machine. A test that starts the program as a user does lets them come
// first and waits until they have run; one that does not test them stops
// them. A fixture's own main window asks for no reminder: every test starts
// with a start count past the reminders (FreshState.cpp).
#include "MainScrn.h"

#include <QTest>
#include <QTimer>

namespace TestSupport {

// Waits until the shown main window's one-shot timers have run; false when
// the limit, generous for a busy machine, passed first.
inline bool RunStartTimers(int limitMs = 60000) {
  return QTest::qWaitFor(
      [] {
        return !MainForm || (!MainForm->TestTimer->isActive() && !MainForm->MsgTimer->isActive());
      },
      limitMs);
}

// Stops the reminder of the shown main window before it fires.
inline void StopStartReminder() {
  if (MainForm)
    MainForm->TestTimer->stop();
}

} // namespace TestSupport
