// On a display with a window manager (Xvfb and openbox, started by
// WindowManagerDisplay.AMinimisedModalWindowComesBackAndTheProgramListens
// below; skipped elsewhere), a user of the installed program minimises a
// modal window it opened: the "Confirm" box of Delete on a part, and the
// printer chooser of Report > Board Image. The window manager minimises the
// main window with it; both come back, and once the window is answered the
// main window takes clicks and keys again. Every input goes through the
// display server as the user's mouse and keyboard give it.
//
// Nothing here can leave a modal window waiting: the steps run inside the
// window's own event loop, every wait is for a condition with a limit that
// only guards against a hang, and the window is closed at the end whatever
// happened, so that a fault fails the test instead of holding it.
#include "FormEvents.h"
#include "Messages.h"
#include "WalkSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

using TestSupport::ClickOnDisplay;
using TestSupport::KeysOnDisplay;
using TestSupport::WindowManagerState;

// Each wait is for a condition; the limit only keeps a fault from hanging.
constexpr int HangLimit = 60000;

// What became of the modal window while the user dealt with it.
struct TModalRound {
  QString Title;
  bool Framed = false, Minimised = false, Back = false, Answered = false;
  // The window manager's states of the window and the main window when they
  // were to be back.
  QString WindowState, MainState;
};

// Notes that the window went minimised (the window manager's word, as the
// window system hands it on).
class TMinimisedSeen : public QObject {
public:
  explicit TMinimisedSeen(QWidget *window) { window->installEventFilter(this); }
  bool Seen = false;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::WindowStateChange &&
        static_cast<QWidget *>(watched)->isMinimized())
      Seen = true;
    return false;
  }
};

// The first modal window shown while it lives is handed to the steps, which
// run inside that window's event loop; the window is closed after them if
// they left it open. Any other modal window is closed at once and named.
class TModalWatch : public QObject {
public:
  explicit TModalWatch(std::function<void(QDialog *)> steps) : steps_(std::move(steps)) {
    qApp->installEventFilter(this);
  }
  ~TModalWatch() override { qApp->removeEventFilter(this); }

  bool Done = false;
  QStringList Unexpected;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
      return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isModal() || dialog == first_)
      return false;
    if (first_.isNull() && !Done) {
      first_ = dialog;
      QTimer::singleShot(0, dialog, [this, dialog] {
        steps_(dialog);
        if (dialog->isVisible())
          dialog->reject();
        Done = true;
      });
    } else {
      Unexpected << dialog->windowTitle();
      QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    }
    return false;
  }

private:
  std::function<void(QDialog *)> steps_;
  QPointer<QDialog> first_;
};

// The button that answers the window No or Cancel.
QAbstractButton *CancelButton(QDialog *dialog) {
  if (auto *box = qobject_cast<QMessageBox *>(dialog))
    return box->escapeButton();
  if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
    for (QAbstractButton *button : buttons->buttons())
      if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole)
        return button;
  return nullptr;
}

// The window stands on the screen: the window manager shows it, and the
// display server has shown it to the program (so it can take a click).
bool Shown(QWidget *window) {
  return window->isVisible() && !window->isMinimized() && window->windowHandle() &&
         window->windowHandle()->isExposed() &&
         WindowManagerState(window) == QLatin1String("Normal");
}

// The user minimises the window; it comes back with the main window, and
// the user answers it with its No or Cancel button.
void MinimiseAndAnswer(QDialog *dialog, TModalRound &round) {
  round.Title = dialog->windowTitle();
  round.Framed = TestSupport::WaitForFramed(dialog, HangLimit);
  if (!round.Framed)
    return;
  TMinimisedSeen minimised(dialog);
  if (!TestSupport::MinimiseOnDisplay(dialog))
    return;
  round.Minimised = QTest::qWaitFor([&] { return minimised.Seen; }, HangLimit);
  if (!round.Minimised)
    return;
  // Back once both stand on the screen and the window manager has put the
  // window's frame back where it stays: a click before that may land where
  // the window stood before it was minimised.
  round.Back = QTest::qWaitFor([&] { return Shown(dialog) && Shown(MainForm); }, HangLimit) &&
               TestSupport::WaitForFramed(dialog, HangLimit);
  round.WindowState = WindowManagerState(dialog);
  round.MainState = WindowManagerState(MainForm);
  QAbstractButton *cancel = CancelButton(dialog);
  if (!round.Back || !cancel)
    return;
  round.Answered = ClickOnDisplay(cancel, cancel->rect().center()) &&
                   QTest::qWaitFor([&] { return !dialog->isVisible(); }, HangLimit);
}

// While it lives the program shows its own message boxes, as for a user;
// the recorder answers them again after it.
class TRealBoxes {
public:
  explicit TRealBoxes(std::optional<TMessageRecorder> &recorder) : recorder_(recorder) {
    recorder_.reset();
  }
  ~TRealBoxes() { recorder_.emplace(); }
  TRealBoxes(const TRealBoxes &) = delete;
  TRealBoxes &operator=(const TRealBoxes &) = delete;

private:
  std::optional<TMessageRecorder> &recorder_;
};

QMenu *MenuTitled(const QString &title) {
  for (QAction *action : MainForm->menuBar()->actions())
    if (action->menu() && action->text() == title)
      return action->menu();
  return nullptr;
}

// The main window takes the user's input: a click on a tree row makes it
// the current row, Alt+F opens the File menu and Esc closes it.
void ExpectTheMainWindowListens(QTreeWidgetItem *row) {
  QTreeWidget *tree = MainForm->MainTree;
  ASSERT_TRUE(row);
  ASSERT_NE(tree->currentItem(), row);
  ASSERT_TRUE(ClickOnDisplay(tree->viewport(), WalkSupport::NodePoint(row)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree->currentItem() == row; }, HangLimit))
      << "the tree ignored the click";
  QMenu *file = MenuTitled(QStringLiteral("&File"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(KeysOnDisplay(QStringLiteral("alt+f")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, HangLimit))
      << "Alt+F opened no menu";
  ASSERT_TRUE(KeysOnDisplay(QStringLiteral("Escape")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, HangLimit));
}

TEST(MinimisedModalWindowsWalk, AMinimisedModalWindowComesBackAndTheProgramListensOnARealDisplay) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager";
  if (!TestSupport::HasDisplayInput())
    GTEST_SKIP() << "xdotool is not installed";
  // Messages of the setup are answered here; while the user deals with a
  // modal window the program shows its own boxes.
  std::optional<TMessageRecorder> messages(std::in_place);
  WalkSupport::TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  session.FileAnswers << TestSupport::DataPath("netlist/parts.net");
  ASSERT_TRUE(WalkSupport::Trigger("LoadSch1"));
  ASSERT_GE(TW_Data->BOMTable->RecordCount(), 2);
  TW_Data->BOMTable->First();
  const QString first = TW_Data->BOMTable->FieldByName("RefStr").AsString();
  TW_Data->BOMTable->Next();
  const QString second = TW_Data->BOMTable->FieldByName("RefStr").AsString();
  MainForm->raise();
  MainForm->activateWindow();
  ASSERT_TRUE(TestSupport::WaitForFramed(MainForm, HangLimit));
  QTreeWidget *tree = MainForm->MainTree;

  // The command as the user gives it, and the caption of the modal window
  // it opens.
  struct TCommand {
    const char *What;
    std::function<void()> Give;
    const char *Window;
  };
  const TCommand commands[] = {
      {"Delete on a part",
       [&] {
         QTreeWidgetItem *part = WalkSupport::PartNode(first);
         ASSERT_TRUE(part);
         ASSERT_TRUE(ClickOnDisplay(tree->viewport(), WalkSupport::NodePoint(part)));
         ASSERT_TRUE(QTest::qWaitFor([&] { return tree->currentItem() == part; }, HangLimit));
         ASSERT_TRUE(KeysOnDisplay(QStringLiteral("Delete")));
       },
       "Confirm"},
      {"Report > Board Image",
       [&] {
         QMenu *report = MenuTitled(QStringLiteral("&Report"));
         ASSERT_TRUE(report);
         QMenuBar *bar = MainForm->menuBar();
         ASSERT_TRUE(ClickOnDisplay(bar, bar->actionGeometry(report->menuAction()).center()));
         ASSERT_TRUE(QTest::qWaitFor([&] { return report->isVisible(); }, HangLimit));
         ASSERT_TRUE(QTest::qWaitForWindowExposed(report, HangLimit));
         ASSERT_TRUE(
             ClickOnDisplay(report, report->actionGeometry(MainForm->PringPartPages1).center()));
       },
       "Print"},
  };
  for (const TCommand &command : commands) {
    SCOPED_TRACE(command.What);
    // Each command starts from a main window that stands on the screen,
    // also after a case before left it minimised.
    if (MainForm->isMinimized() || WindowManagerState(MainForm) != QLatin1String("Normal")) {
      ShowRestored(MainForm);
      ASSERT_TRUE(TestSupport::WaitForFramed(MainForm, HangLimit));
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return Shown(MainForm); }, HangLimit));
    TModalRound round;
    bool done = false;
    {
      TRealBoxes realBoxes(messages);
      TModalWatch watch([&](QDialog *dialog) { MinimiseAndAnswer(dialog, round); });
      command.Give();
      if (HasFatalFailure())
        return;
      // The command's modal window runs the steps in its own loop.
      done = QTest::qWaitFor([&] { return watch.Done; }, HangLimit);
      EXPECT_TRUE(watch.Unexpected.isEmpty()) << watch.Unexpected.join(", ").toStdString();
    }
    ASSERT_TRUE(done) << "no modal window opened";
    EXPECT_EQ(round.Title, QString::fromLatin1(command.Window));
    EXPECT_TRUE(round.Framed);
    EXPECT_TRUE(round.Minimised) << "the window manager did not minimise the window";
    EXPECT_TRUE(round.Back) << "the window stayed " << round.WindowState.toStdString()
                            << ", the main window " << round.MainState.toStdString();
    EXPECT_TRUE(round.Answered) << "the window's own button did not answer it";
    EXPECT_EQ(WindowManagerState(MainForm), QStringLiteral("Normal"));
    EXPECT_FALSE(MainForm->isMinimized());
    if (WindowManagerState(MainForm) != QLatin1String("Normal"))
      continue; // a minimised main window can take no click
    QTreeWidgetItem *other = WalkSupport::PartNode(
        tree->currentItem() == WalkSupport::PartNode(second) ? first : second);
    ExpectTheMainWindowListens(other);
  }
  EXPECT_NE(WalkSupport::PartNode(first), nullptr) << "No deleted the part";
}

TEST(WindowManagerDisplay, AMinimisedModalWindowComesBackAndTheProgramListens) {
  if (!TestSupport::HasDisplayInput())
    GTEST_SKIP() << "xdotool is not installed";
  const TestSupport::TRealDisplayRun run = TestSupport::RunUnderWindowManager(
      QStringLiteral("MinimisedModalWindowsWalk."
                     "AMinimisedModalWindowComesBackAndTheProgramListensOnARealDisplay"),
      QStringLiteral("1600x1000"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

} // namespace
