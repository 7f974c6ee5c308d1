#pragma once
// The assembly view on an active window over a job of line items, with the
// main window, the outline, placement sequence and placement control
// windows, and the input a user gives it: clicks at board points, keys.

#include "../mainwindow/LineItemFixture.h"

#include "BoardView.h"
#include "MainScrn.h"
#include "OutLine.h"
#include "PlaceControl.h"
#include "PlaceSequence.h"
#include "Checked.h"
#include "GlobalData.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace BoardEditFixture {
const QString ChipPins = QStringLiteral("SR -100 -50 -40 50 SR 40 -50 100 50 ");
const QString ChipOutline = QStringLiteral("V 5 -110 -60 110 -60 110 60 -110 60 -110 -60 ");
} // namespace BoardEditFixture

class BoardEditTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    FitToParts = PrintMode = false;
    AutoZoom = false;
    TopCompRef = BotCompRef = TPoint{0, 0};
    TopCompRefSet = BotCompRefSet = false;
    OriMarks.clear();
    TopMaskHoles.clear();
    BotMaskHoles.clear();
    main_ = std::make_unique<TMainForm>();
    outline_ = std::make_unique<TOutLineForm>();
    sequence_ = std::make_unique<TPlaceSequenceForm>();
    control_ = std::make_unique<TPlaceControlForm>();
    view_ = std::make_unique<TBoardForm>();
    view_->resize(800, 600);
    view_->show();
    QApplication::processEvents();
    InitLayerFiles();
    SetOutline({{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}});
    AddDecal("CHIP");
    AddDecal("OFFS", -50, 250);
    BoardBeepCount = 0;
  }
  void TearDown() override {
    view_.reset();
    control_.reset();
    sequence_.reset();
    outline_.reset();
    main_.reset();
    LineItemJobTest::TearDown();
  }

  static void SetOutline(const std::vector<TPoint> &points) {
    OutlineCount = int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      OutlineX[int(i) + 1] = points[i].X;
      OutlineY[int(i) + 1] = points[i].Y;
    }
    CalcOutlineExtent();
  }

  // A package whose box lies off its origin gives a carry offset.
  void AddDecal(const QString &name, int32_t minX = -110, int32_t maxX = 110) {
    TDataTable &t = *data_.LocalDecals;
    t.Append();
    const auto set = [&t](const char *f, const QVariant &v) { t.FieldByName(f).SetValue(v); };
    set("PackageName", name);
    set("MinX", minX);
    set("MaxX", maxX);
    set("MinY", -60);
    set("MaxY", 60);
    for (const char *f : {"PinCount", "PinPitch", "Pin1X", "Pin1Y"})
      set(f, 0);
    set("PitchType", QString());
    set("Desc", name);
    set("TimeStamp", 0.0);
    set("SMTPart", true);
    set("Pins", BoardEditFixture::ChipPins);
    set("Pads", BoardEditFixture::ChipPins);
    set("Outline", BoardEditFixture::ChipOutline);
    set("Bodyline", BoardEditFixture::ChipOutline);
    t.Post();
  }

  // The tree, the model and the view at fit, on an active window.
  void Show() {
    main_->RefreshTree();
    main_->MainTree->expandAll();
    ComputeBoardExtents();
    RefreshBoardView();
    view_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  }

  // The view active again after a modal window or a control took it.
  void Reactivate() {
    view_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  }

  // Pixel of a board point of the side shown.
  static QPoint PixelOf(int32_t x, int32_t y) {
    const int64_t drawn = ShowTopSide ? x : int64_t(BoardMaxX) - x + BoardMinX;
    const TID_ViewPort &vp = BoardViewPort;
    return QPoint(RoundToInt(double(drawn - vp.XMin) / vp.FS_X * vp.XMax),
                  RoundToInt(vp.YMax - double(int64_t(y) - vp.YMin) / vp.FS_Y * vp.YMax));
  }
  // The board point the view takes for that pixel.
  static TPoint BoardAt(const QPoint &pixel) {
    int32_t x = pixel.x(), y = pixel.y();
    PixelToBoard(x, y);
    return {x, y};
  }

  void Click(int32_t x, int32_t y, Qt::KeyboardModifiers mods = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(view_->BoardImage, button, mods, PixelOf(x, y));
  }
  // Keys go to the view's window as the window system delivers them (a
  // ShortcutOverride first, then the press to the focused widget).
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(view_->windowHandle(), Qt::Key(key), mods);
  }
  void Ctrl(char letter) {
    QTest::keyClick(view_->windowHandle(), Qt::Key(Qt::Key_A + (letter - 'A')),
                    Qt::ControlModifier);
  }

  // Ctrl+P with the designators typed into "Place Sequence" once it is
  // open (a key through the window may run queued events before the key
  // itself), then Enter; the view active again.
  void EnterSequence(const char *typed) {
    TypeSequenceWhenShown(typed);
    Ctrl('P');
    Reactivate();
  }
  static void TypeSequenceWhenShown(const char *typed) {
    QTimer::singleShot(10, [typed] {
      if (!PlaceSequenceForm->isVisible())
        return TypeSequenceWhenShown(typed);
      QTest::keyClicks(PlaceSequenceForm->SequenceStr, typed);
      QTest::keyClick(PlaceSequenceForm->SequenceStr, Qt::Key_Return);
    });
  }

  int32_t Int(const QString &ref, const char *field) { return Field(ref, field).toInt(); }
  bool HasAlignment(const QString &key) {
    return data_.AlignTable->Locate(QStringLiteral("DecalName"), {key});
  }

  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TOutLineForm> outline_;
  std::unique_ptr<TPlaceSequenceForm> sequence_;
  std::unique_ptr<TPlaceControlForm> control_;
  std::unique_ptr<TBoardForm> view_;
};
