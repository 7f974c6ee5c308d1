// A new user edits a large saved job (written by bench_boardview
// --save-job) in the assembly view on the installed layout: carries a part
// with Ctrl+click and drops it, turns it with Ctrl+right, draws and deletes
// mask holes, sets an orientation mark, captures a board outline snapped to
// the Gerber drawing, places a sequence of parts, saves, and opens the job
// again: every edit is still there.

#include "../../bench/BenchJob.h"

#include "BenchJobStart.h"
#include "BoardView.h"
#include "Checked.h"
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "PlaceSequence.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TPoint BoardAt(const QPoint &pixel) {
  int32_t x = pixel.x(), y = pixel.y();
  PixelToBoard(x, y);
  return {x, y};
}

// A window the program brings up from a timer of its start may take the
// activation after the view asked for it: the view asks again until it is
// the active window.
void Activate() {
  for (int attempt = 0; attempt < 10 && !BoardForm->isActiveWindow(); ++attempt) {
    BoardForm->activateWindow();
    (void)QTest::qWaitForWindowActive(BoardForm, 1000); // the loop checks again
  }
  QWidget *active = QApplication::activeWindow();
  ASSERT_TRUE(BoardForm->isActiveWindow())
      << "active: " << (active ? active->objectName().toStdString() : std::string("none"));
}

void Click(const QPoint &pixel, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(BoardForm->BoardImage, button, mods, pixel);
  QCoreApplication::processEvents();
}

void Ctrl(Qt::Key key) {
  QTest::keyClick(BoardForm->windowHandle(), key, Qt::ControlModifier);
  QCoreApplication::processEvents();
}

struct TPlaced {
  int32_t X = 0, Y = 0, Rot = 0;
  QString Side, Placed;
};

TPlaced PlacedOf(const QString &ref) {
  TPlaced p;
  if (!LocateRefStr(ref))
    return p;
  TDataTable &t = *TW_Data->BOMTable;
  p.X = t.FieldByName("XLocation").AsInteger();
  p.Y = t.FieldByName("YLocation").AsInteger();
  p.Rot = t.FieldByName("Rotation").AsInteger();
  p.Side = t.FieldByName("Side").AsString();
  p.Placed = t.FieldByName("Placed").AsString();
  return p;
}

TEST(AssemblyEditWalk, EditsInTheViewAreSavedWithTheJob) {
  if (!QFileInfo(BenchProgram).isExecutable())
    GTEST_SKIP() << "bench_boardview is not built: " << BenchProgram.toStdString();
  TestSupport::TempHome home;
  QString job;
  ASSERT_NO_FATAL_FAILURE(InstallWithBenchJob(home, 1500, 20000, job));

  TMessageRecorder messages;
  const TJobFileDialogHook previousDialog =
      SetJobFileDialogHook([&job](const TJobFileDialog &) { return job; });
  std::unique_ptr<TStartUpWindows> windows;
  ASSERT_NO_FATAL_FAILURE(StartWithBenchPackages(windows));

  MenuItem("ShowBoard")->trigger(); // Board > Assembly View
  MenuItem("OpenBOM")->trigger();   // File > Open QZV
  QCoreApplication::processEvents();
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 1500);
  ASSERT_TRUE(BoardViewValid);
  ASSERT_TRUE(ShowTopSide);
  Activate();
  const QSize picture = BoardForm->BoardImage->size();

  // Carry a part: Ctrl+click picks the part nearest to the click.
  Click(QPoint(picture.width() / 3, picture.height() / 3), Qt::ControlModifier);
  ASSERT_TRUE(PartCarried);
  const QString moved = CurRefStr;
  ASSERT_FALSE(moved.isEmpty());
  EXPECT_EQ(BoardForm->CursorRefDes->text(), moved);
  const int32_t carryX = CarryOffsetX, carryY = CarryOffsetY;
  const TPlaced before = PlacedOf(moved);
  // Drop it elsewhere: its middle lands under the cursor.
  const QPoint dropAt(picture.width() / 2, picture.height() / 2);
  Click(dropAt);
  ASSERT_FALSE(PartCarried);
  const TPoint dropped = BoardAt(dropAt);
  TPlaced after = PlacedOf(moved);
  EXPECT_EQ(after.X, dropped.X + carryX);
  EXPECT_EQ(after.Y, dropped.Y + carryY);
  EXPECT_TRUE(after.Placed.contains(QLatin1Char('T')));
  // Ctrl+right on it turns it a quarter.
  Click(dropAt, Qt::ControlModifier, Qt::RightButton);
  after = PlacedOf(moved);
  EXPECT_EQ(after.Rot, (before.Rot + 90) % 360);

  // Mask holes: two drawn, the second deleted again by a click inside it.
  // Nothing selected in the tree: the holes are drawn as they are.
  MainForm->MainTree->clearSelection();
  Activate();
  const size_t holes = TopMaskHoles.size();
  Ctrl(Qt::Key_W);
  ASSERT_TRUE(MaskHoleMode);
  Click(QPoint(40, 40));
  Click(QPoint(70, 60));
  Click(QPoint(100, 40));
  Click(QPoint(130, 60));
  ASSERT_EQ(TopMaskHoles.size(), holes + 2);
  Click(QPoint(115, 50));
  EXPECT_EQ(TopMaskHoles.size(), holes + 1);
  EXPECT_FALSE(MaskCornerPending);
  Ctrl(Qt::Key_W);
  EXPECT_FALSE(MaskHoleMode);
  const TID_Rect hole = TopMaskHoles.back();

  // An orientation mark.
  Ctrl(Qt::Key_O);
  ASSERT_TRUE(OriMarkMode);
  const QPoint markAt(picture.width() - 60, 60);
  Click(markAt);
  ASSERT_EQ(OriMarks.size(), 1u);
  const TOriMark mark = OriMarks[0];
  Ctrl(Qt::Key_O);

  // An outline captured click by click, each point snapped to the drawing.
  Ctrl(Qt::Key_B);
  ASSERT_TRUE(OutlineCapture);
  const int w = picture.width(), h = picture.height();
  for (const QPoint &p : {QPoint(w / 10, h / 10), QPoint(w / 10, h * 9 / 10),
                          QPoint(w * 9 / 10, h * 9 / 10), QPoint(w * 9 / 10, h / 10)})
    Click(p);
  ASSERT_EQ(CapturedOutline.size(), 4u);
  for (const TPoint &p : CapturedOutline) {
    TPoint snapped;
    ASSERT_TRUE(SnapToGerber(p.X, p.Y, snapped));
    EXPECT_EQ(snapped.X, p.X);
    EXPECT_EQ(snapped.Y, p.Y);
  }
  const TPointArray captured = CapturedOutline;
  Ctrl(Qt::Key_B);
  EXPECT_FALSE(OutlineCapture);
  ASSERT_EQ(OutlineCount, 5);
  EXPECT_EQ(OutlineX[5], OutlineX[1]);

  // A placement sequence of two top parts: Esc picks each up, a click drops it.
  QStringList sequence;
  for (const TBOM_Rec &p : BOMArray)
    if (p.Side == QLatin1String("T") && p.RefStr != moved && sequence.size() < 2)
      sequence << p.RefStr;
  ASSERT_EQ(sequence.size(), 2);
  // The sequence is typed once the window is up (the Ctrl press before the
  // P already runs the event loop).
  QTimer entry;
  entry.setInterval(1);
  QObject::connect(&entry, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != PlaceSequenceForm)
      return;
    entry.stop();
    QTest::keyClicks(PlaceSequenceForm->SequenceStr, sequence.join(QLatin1Char(',')).toLower());
    UserInput::KeyIn(PlaceSequenceForm->SequenceStr, Qt::Key_Return);
  });
  entry.start();
  Ctrl(Qt::Key_P);
  EXPECT_FALSE(entry.isActive()) << "the place sequence window did not open";
  entry.stop();
  Activate();
  EXPECT_EQ(BoardForm->SequenceList->text(), sequence.join(QLatin1Char(' ')));
  std::vector<TPlaced> placed;
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(BoardForm->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(PartCarried) << i;
    EXPECT_EQ(BoardForm->CursorRefDes->text(), sequence[i]);
    Click(QPoint(w / 4 + 40 * i, h * 3 / 4));
    EXPECT_FALSE(PartCarried);
    placed.push_back(PlacedOf(sequence[i]));
    EXPECT_TRUE(placed.back().Placed.contains(QLatin1Char('T')));
  }
  EXPECT_TRUE(BoardForm->SequenceList->text().isEmpty());
  EXPECT_TRUE(JobModified);

  // Esc in a mode ends the mode only; with nothing left the next closes the
  // view, which opens again as it did the first time.
  Ctrl(Qt::Key_O);
  ASSERT_TRUE(OriMarkMode);
  QTest::keyClick(BoardForm->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(OriMarkMode);
  EXPECT_TRUE(BoardForm->isVisible());
  QTest::keyClick(BoardForm->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(BoardForm->isVisible());
  MenuItem("ShowBoard")->trigger();
  QCoreApplication::processEvents();
  Activate();
  EXPECT_TRUE(BoardForm->isVisible());
  EXPECT_TRUE(BoardViewValid);
  EXPECT_FALSE(ModeOn());
  EXPECT_FALSE(PartCarried);
  EXPECT_FALSE(BoardForm->SequenceList->isVisible());

  // Save, and open the job again.
  MenuItem("SaveBtn")->trigger();
  QCoreApplication::processEvents();
  EXPECT_FALSE(JobModified);
  OriMarks.clear();
  TopMaskHoles.clear();
  OutlineCount = 0;
  MenuItem("OpenBOM")->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 1500);

  const TPlaced reread = PlacedOf(moved);
  EXPECT_EQ(reread.X, after.X);
  EXPECT_EQ(reread.Y, after.Y);
  EXPECT_EQ(reread.Rot, after.Rot);
  EXPECT_EQ(reread.Placed, after.Placed);
  for (int i = 0; i < 2; ++i) {
    const TPlaced p = PlacedOf(sequence[i]);
    EXPECT_EQ(p.X, placed[size_t(i)].X) << i;
    EXPECT_EQ(p.Y, placed[size_t(i)].Y) << i;
  }
  ASSERT_EQ(TopMaskHoles.size(), holes + 1);
  EXPECT_EQ(TopMaskHoles.back().Left, hole.Left);
  EXPECT_EQ(TopMaskHoles.back().Top, hole.Top);
  ASSERT_EQ(OriMarks.size(), 1u);
  EXPECT_EQ(OriMarks[0].X, mark.X);
  EXPECT_EQ(OriMarks[0].Y, mark.Y);
  EXPECT_TRUE(OriMarks[0].Top);
  ASSERT_EQ(OutlineCount, 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(OutlineX[i + 1], captured[size_t(i)].X) << i;
    EXPECT_EQ(OutlineY[i + 1], captured[size_t(i)].Y) << i;
  }

  EXPECT_TRUE(messages.Texts().filter(QStringLiteral("rror")).isEmpty())
      << messages.Texts().join("; ").toStdString();
  windows.reset();
  SetJobFileDialogHook(previousDialog);
}

// Pixel of a board point of the side shown.
QPoint PixelOf(int32_t x, int32_t y) {
  const int64_t drawn = ShowTopSide ? x : int64_t(BoardMaxX) - x + BoardMinX;
  const TID_ViewPort &vp = BoardViewPort;
  return QPoint(RoundToInt(double(drawn - vp.XMin) / vp.FS_X * vp.XMax),
                RoundToInt(vp.YMax - double(int64_t(y) - vp.YMin) / vp.FS_Y * vp.YMax));
}

// A bottom part turned by 90 degrees whose package lies off its origin: a
// click on its pad, as the view draws it, selects it, and its box (culling,
// zoom, the selection frame) covers that pad.
TEST(AssemblyEditWalk, ABottomPartOffItsOriginIsSelectedByItsDrawing) {
  if (!QFileInfo(BenchProgram).isExecutable())
    GTEST_SKIP() << "bench_boardview is not built: " << BenchProgram.toStdString();
  TestSupport::TempHome home;
  QString job;
  ASSERT_NO_FATAL_FAILURE(InstallWithBenchJob(home, 60, 2000, job));
  TMessageRecorder messages;
  const TJobFileDialogHook previousDialog =
      SetJobFileDialogHook([&job](const TJobFileDialog &) { return job; });
  std::unique_ptr<TStartUpWindows> windows;
  ASSERT_NO_FATAL_FAILURE(StartWithBenchPackages(windows));
  MenuItem("ShowBoard")->trigger();
  MenuItem("OpenBOM")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(BoardViewValid);

  // The package: box X -100 to 500, a pad from 300 to 460 in X.
  TDataTable &decals = *TW_Data->LocalDecals;
  decals.Append();
  const auto set = [&decals](const char *f, const QVariant &v) {
    decals.FieldByName(f).SetValue(v);
  };
  set("PackageName", QStringLiteral("OFFSIDE"));
  set("MinX", -100);
  set("MaxX", 500);
  set("MinY", -80);
  set("MaxY", 80);
  for (const char *f : {"PinCount", "PinPitch", "Pin1X", "Pin1Y"})
    set(f, 0);
  set("PitchType", QString());
  set("Desc", QStringLiteral("off its origin"));
  set("TimeStamp", 0.0);
  set("SMTPart", true);
  for (const char *f : {"Pins", "Pads"})
    set(f, QStringLiteral("SR 300 -50 460 50 "));
  for (const char *f : {"Outline", "Bodyline"})
    set(f, QStringLiteral("V 5 -100 -80 500 -80 500 80 -100 80 -100 -80 "));
  decals.Post();

  // A bottom part at 90 degrees, at the board point farthest from the others.
  TPoint at{0, 0};
  int64_t room = -1;
  for (int32_t x = 500; x <= 7500; x += 100)
    for (int32_t y = 500; y <= 5500; y += 100) {
      int64_t nearest = INT64_MAX;
      for (const TBOM_Rec &p : BOMArray)
        nearest = std::min(nearest, int64_t(p.XLocation - x) * (p.XLocation - x) +
                                        int64_t(p.YLocation - y) * (p.YLocation - y));
      if (nearest > room)
        room = nearest, at = {x, y};
    }
  ASSERT_GT(room, 600 * 600); // the pad is 180 mils from the middle of the part
  const QString ref = BOMArray[0].RefStr;
  ASSERT_TRUE(LocateRefStr(ref));
  TDataTable &bom = *TW_Data->BOMTable;
  bom.Edit();
  bom.FieldByName("Package").SetAsString(QStringLiteral("OFFSIDE"));
  bom.FieldByName("Side").SetAsString(QStringLiteral("B"));
  bom.FieldByName("Stuffed").SetValue(true);
  bom.FieldByName("InPCB").SetValue(true);
  bom.FieldByName("SMT_Part").SetValue(true);
  bom.FieldByName("Placed").SetAsString(QStringLiteral("P"));
  bom.FieldByName("Rotation").SetAsInteger(90);
  bom.FieldByName("XLocation").SetAsInteger(at.X);
  bom.FieldByName("YLocation").SetAsInteger(at.Y);
  bom.Post();
  MainForm->RefreshTree();
  ComputeBoardExtents();
  QTest::mouseClick(BoardForm->BotBtn, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_FALSE(ShowTopSide);
  RefreshBoardView();
  Activate();

  // The pad's middle (380, 0) turned a quarter and mirrored: (X, Y + 380).
  const TPoint pad{at.X, at.Y + 380};
  const QPoint pixel = PixelOf(pad.X, pad.Y);
  EXPECT_EQ(BoardForm->BoardImage->Picture.pixel(pixel), qRgb(0, 0, 255)); // a bottom pin
  Click(pixel);
  EXPECT_EQ(BoardForm->CursorRefDes->text(), ref);
  const auto part = std::find_if(BOMArray.begin(), BOMArray.end(),
                                 [&ref](const TBOM_Rec &p) { return p.RefStr == ref; });
  ASSERT_NE(part, BOMArray.end());
  EXPECT_EQ(part->PartRect, (TID_Rect{0, at.X - 80, at.Y - 100, at.X + 80, at.Y + 500}));
  const TPoint clicked = BoardAt(pixel);
  EXPECT_TRUE(part->PartRect.Left <= clicked.X && clicked.X <= part->PartRect.Right &&
              part->PartRect.Bot <= clicked.Y && clicked.Y <= part->PartRect.Top);

  messages.QueueAnswer(mrNo);
  windows.reset();
  SetJobFileDialogHook(previousDialog);
}

} // namespace
