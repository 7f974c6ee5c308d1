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
  ASSERT_TRUE(TestSupport::WaitForFrameKnown(&view))
      << "Qt has the frame at " << TestSupport::FrameOf(&view).left() << ","
      << TestSupport::FrameOf(&view).top() << ", the display at "
      << TestSupport::FrameCornerOnServer(&view).x() << ","
      << TestSupport::FrameCornerOnServer(&view).y();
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
