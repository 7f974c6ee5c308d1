#include "FormPlace.h"

#include "Settings.h"

#include <QApplication>
#include <QScreen>
#include <QVariant>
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

namespace {

// The place MoveFrameTo last gave a window.
const char *const FramePlace = "tarnwickFramePlace";

// Qt maps a window at the geometry its native window was last given, and
// where that differs from the widget's (a move or a resize after the native
// window was made, the layout as the window is shown) it hands the widget's
// geometry over as the client's place; the window manager then puts the
// title bar above the place asked for. A native window not mapped yet is
// given the widget's size and asked for its frame's place instead, which the
// window manager applies as it maps the window.
void AskFramePlace(QWidget *form, const QPoint &place) {
  QWindow *window = form->windowHandle();
  if (!form->isWindow() || !form->internalWinId() || !window || window->isVisible())
    return;
  window->resize(form->size());
  window->setFramePosition(place);
}

} // namespace

void MoveFrameTo(QWidget *form, const QPoint &place) {
  form->move(place);
  form->setProperty(FramePlace, place);
  NoteFramePlace(*form, place);
  AskFramePlace(form, place);
}

void RenewFramePlace(QWidget *form) {
  const QVariant place = form->property(FramePlace);
  if (place.isValid() && form->pos() == place.toPoint())
    AskFramePlace(form, place.toPoint());
}
