// Windows without a stored place: centred on the main window while it is
// shown, on the screen before, whole on the screen either way; the wait
// note made at start-up is one of them.
#include "FormPlace.h"
#include "Wait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QPoint Centre(const QWidget &w) {
  return QRect(w.pos(), w.frameGeometry().size().expandedTo(w.size())).center();
}

TEST(FormPlace, CentredOnTheMainWindowOrTheScreenAndWholeOnIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget form;
  form.resize(200, 100);
  form.move(0, 0);
  CentreOnMainWindow(&form);
  EXPECT_LE((Centre(form) - area.center()).manhattanLength(), 2);

  QWidget main;
  main.setObjectName("MainForm");
  main.setGeometry(area.left() + 10, area.top() + 10, area.width() / 2, area.height() / 2);
  main.show();
  CentreOnMainWindow(&form);
  EXPECT_LE((Centre(form) - main.frameGeometry().center()).manhattanLength(), 2);

  // Larger than the screen: made smaller and put whole on it.
  QWidget huge;
  huge.resize(area.width() + 300, area.height() + 300);
  CentreOnMainWindow(&huge);
  EXPECT_TRUE(area.contains(QRect(huge.pos(), huge.size())));
  main.hide();
}

// The note made at start-up has no owner; it opens in the middle of the
// screen, not at 0,0 over the main window's menu bar, the same each time.
TEST(FormPlace, TheWaitNoteWithoutOwnerOpensInTheMiddle) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TWaitForm note;
  for (int opening = 0; opening < 2; ++opening) {
    note.show();
    note.ShowNote("Resync of Search Engine");
    EXPECT_NE(note.pos(), QPoint(0, 0));
    EXPECT_LE((Centre(note) - area.center()).manhattanLength(), 2);
    note.hide();
  }
}

} // namespace
