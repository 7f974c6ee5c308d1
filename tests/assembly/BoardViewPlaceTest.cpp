// The assembly view keeps the place the user gave it when a print or a
// Smart .PDF hides it for the drawing and shows it again. Only a real
// window manager places a window shown again, so the test runs on a display
// of its own with one.

#include "../mainwindow/LineItemFixture.h"

#include "BoardView.h"
#include "SmartPdf.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <cstdlib>

namespace {

class BoardViewPlaceTest : public LineItemJobTest {};

QString Run(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return QString();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The frame's corner as the display server has it (the client's place less
// the frame's extents): what Qt hears of later, as its events come in.
QPoint FrameCornerOnServer(QWidget *window) {
  const QString id = QString::number(window->winId());
  const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
  const auto value = [&info](const QString &key) {
    const int at = info.indexOf(key);
    return at < 0 ? 0 : info.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
  };
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const QStringList sides =
      Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
          .section(QLatin1Char('='), 1)
          .split(QLatin1Char(','));
  return QPoint(value(QStringLiteral("Absolute upper-left X:")) - sides.value(0).trimmed().toInt(),
                value(QStringLiteral("Absolute upper-left Y:")) - sides.value(2).trimmed().toInt());
}

TEST_F(BoardViewPlaceTest, ComesBackWhereItStoodOnARealDisplay) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager";
  TBoardForm view;
  view.show();
  ASSERT_TRUE(TestSupport::WaitForFramed(&view)) << "no frame";
  // Moved by the user: the window manager moves the frame, the program
  // only hears of it.
  const QPoint stood(500, 60); // whole on the 1280x800 screen
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowmove"), QString::number(view.winId()),
                               QString::number(stood.x()), QString::number(stood.y())}),
            0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QRect frame = TestSupport::FrameOf(&view);
        return std::abs(frame.left() - stood.x()) < 40 && std::abs(frame.top() - stood.y()) < 60;
      },
      60000))
      << "the window manager did not move the view";
  ASSERT_TRUE(TestSupport::WaitForWindowManager());
  // The place read once Qt has heard of the last move: on a busy machine
  // its events may still be on their way when the window manager is done.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return TestSupport::KnowsFrame(&view) &&
               TestSupport::FrameOf(&view).topLeft() == FrameCornerOnServer(&view);
      },
      60000))
      << "Qt has the frame at " << TestSupport::FrameOf(&view).left() << ","
      << TestSupport::FrameOf(&view).top() << ", the display at "
      << FrameCornerOnServer(&view).x() << "," << FrameCornerOnServer(&view).y();
  const QPoint place = TestSupport::FrameOf(&view).topLeft();
  ASSERT_TRUE(BoardPrintHooks.ViewControl);
  {
    TAssemblyViewFreeze freeze(BoardPrintHooks.ViewControl());
    freeze.HideView();
    ASSERT_TRUE(TestSupport::WaitForUnmanaged(&view));
  } // the drawing done: shown again
  ASSERT_TRUE(TestSupport::WaitForFramed(&view)) << "no frame";
  EXPECT_TRUE(TestSupport::WaitForFrameAt(&view, place))
      << "framed at " << TestSupport::FrameOf(&view).left() << ","
      << TestSupport::FrameOf(&view).top() << ", stood at " << place.x() << "," << place.y();
}

TEST(WindowManagerDisplay, AssemblyViewComesBackWhereItStood) {
  const TestSupport::TRealDisplayRun run = TestSupport::RunUnderWindowManager(
      QStringLiteral("BoardViewPlaceTest.ComesBackWhereItStoodOnARealDisplay"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

} // namespace
