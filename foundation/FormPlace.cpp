#include "FormPlace.h"

#include "Settings.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void CentreOnMainWindow(QWidget *form) {
  if (!form || !QGuiApplication::instance())
    return;
  const QWidget *main = MainWindowOf(form);
  QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  // A window larger than the screen gives way down to its minimum size.
  const QSize frameExtra = form->frameGeometry().size() - form->size();
  const QSize fits = (area.size() - frameExtra.expandedTo(QSize(0, 0))).expandedTo(form->minimumSize());
  if (form->width() > fits.width() || form->height() > fits.height())
    form->resize(form->size().boundedTo(fits));
  const QRect around = main ? main->frameGeometry() : area;
  // The frame is not known before the first showing; its size is close to
  // the window's.
  QRect placed(QPoint(0, 0), form->frameGeometry().size().expandedTo(form->size()).boundedTo(area.size()));
  placed.moveCenter(around.center());
  placed.moveRight(std::min(placed.right(), area.right()));
  placed.moveBottom(std::min(placed.bottom(), area.bottom()));
  placed.moveLeft(std::max(placed.left(), area.left()));
  placed.moveTop(std::max(placed.top(), area.top()));
  MoveFrameTo(form, placed.topLeft());
}

void MoveFrameTo(QWidget *form, const QPoint &place) {
  form->move(place);
  // Once the native window exists, move() places the client, taking the
  // frame to be as wide as Qt knows it; before the first mapping Qt knows no
  // frame, and the window manager would put the title bar above the place.
  // A window not mapped yet is asked for its frame's place instead, which
  // the window manager applies as it maps the window.
  QWindow *window = form->windowHandle();
  if (form->isWindow() && form->internalWinId() && window && !window->isVisible())
    window->setFramePosition(place);
}
