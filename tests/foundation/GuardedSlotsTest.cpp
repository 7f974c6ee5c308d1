// What a timer slot, a signal slot or an event handler throws is shown once,
// and the window and a modal loop running it carry on.

#include "Messages.h"
#include "TestSupport.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A window whose handlers throw while their switch is on and count otherwise.
class TThrowingWindow : public QWidget {
public:
  TThrowingWindow() {
    auto *layout = new QVBoxLayout(this);
    Button = new QPushButton(QStringLiteral("Go"), this);
    layout->addWidget(Button);
    connect(Button, &QPushButton::clicked, this, [this] {
      if (Throwing)
        throw std::runtime_error("signal slot failed");
      ++Clicks;
    });
    Timer = new QTimer(this);
    Timer->setInterval(5);
    connect(Timer, &QTimer::timeout, this, [this] {
      ++Ticks;
      if (Throwing && Ticks == 1)
        throw std::runtime_error("timer slot failed");
    });
    setFocusPolicy(Qt::StrongFocus);
    resize(200, 100);
  }
  bool Throwing = true;
  int Clicks = 0;
  int Ticks = 0;
  int Keys = 0;
  QPushButton *Button = nullptr;
  QTimer *Timer = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override {
    if (Throwing && event->key() == Qt::Key_X)
      throw std::runtime_error("event handler failed");
    ++Keys;
  }
};

} // namespace

TEST(GuardedSlots, EachKindOfSlotShowsOneMessageAndTheModalLoopGoesOn) {
  TMessageRecorder recorder;
  TThrowingWindow w;
  w.setWindowModality(Qt::ApplicationModal);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  QEventLoop loop;
  bool loopEnded = false;
  // Everything happens inside a modal loop, as in a window shown modally.
  QTimer::singleShot(0, &w, [&] {
    // A signal slot.
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, w.Button->rect().center());
    // An event handler.
    QTest::keyClick(&w, Qt::Key_X);
    // A timer slot: it throws on its first tick, then keeps ticking.
    w.Timer->start();
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.Ticks > 1; }, 60000));
    w.Throwing = false;
    // The window still takes input after the errors.
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, w.Button->rect().center());
    QTest::keyClick(&w, Qt::Key_X);
    loop.quit();
  });
  const int result = loop.exec(QEventLoop::DialogExec);
  loopEnded = true;

  EXPECT_TRUE(loopEnded);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(recorder.Texts(),
            QStringList({"signal slot failed", "event handler failed", "timer slot failed"}));
  EXPECT_GT(w.Ticks, 1) << "the timer stopped after its error";
  EXPECT_EQ(w.Clicks, 1);
  EXPECT_EQ(w.Keys, 1);
  EXPECT_TRUE(w.isVisible());
}
