#pragma once
// A window's once-per-opening code runs on real openings only: a show event
// the window system sends by itself (restore from minimised, a desktop
// switch) is not an opening. Every window's showEvent asks this one test.

#include <QShowEvent>
#include <QWidget>

// True when this show event opens the window (shown by the program), false
// for a show the window system sends by itself.
inline bool IsFormOpening(const QShowEvent *event) {
  return event != nullptr && !event->spontaneous();
}

// Shows the window for a command: a minimised one comes back as it was
// before (maximised stays maximised), raised and active.
inline void ShowRestored(QWidget *window) {
  if (window->isMinimized())
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}
