// The package view driven as a user would: clicks, keys, the pop-up menu,
// tabs, the refresh tick, the command window and the pin and pad window.

#include "PackModeless.h"
#include "PackageEditorWindowSupport.h"
#include "PinPad.h"
#include "UserInput.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace PackTest;

namespace {

class InteractionTest : public EditorWindowTest {
protected:
  // Every test starts with PinShapeDetails off; the Ctrl-click test in PinPadTest turns it back on
  // before use.
  void SetUp() override {
    EditorWindowTest::SetUp();
    F().PinShapeDetails->setChecked(false);
  }
  // Moves the mouse over a package point and clicks there.
  void ClickAt(int32_t x, int32_t y, Qt::KeyboardModifiers mods = {}) {
    const QPoint p = Pixel(x, y);
    QTest::mouseMove(F().PackageImage, p);
    QTest::mouseClick(F().PackageImage, Qt::LeftButton, mods, p);
  }
  void MoveTo(int32_t x, int32_t y) { QTest::mouseMove(F().PackageImage, Pixel(x, y)); }
  void Key(int key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&F(), Qt::Key(key), mods); }
  // Fires the action directly, without opening the pop-up menu.
  void Menu(QAction *TPackageEditForm::*item) { (F().*item)->trigger(); }
  // Returns a reference into Leads, so a test that needs the old values copies them first (const
  // TLeadRec l = Lead(2)).
  const TLeadRec &Lead(int i) { return Pkg().Leads[size_t(i)]; }
};

// With a 1270 grid, one Right arrow moves the carried pin one step, and Space drops it like a
// click. The drop sets LockedPos, which is why the position survives ReGenPackage.
TEST_F(InteractionTest, PickMoveOneGridStepAndDropLocksThePosition) {
  F().PackageSetGrid(1270, 1270, QLatin1Char('M'));
  const TLeadRec l = Lead(2);
  ClickAt(l.XPosition, l.YPosition);
  ASSERT_TRUE(F().PickActive);
  EXPECT_EQ(F().Pk.Item.ShapeID, 2);
  // Puts the cursor exactly on the pin, so the arrow step starts from the pin's own place rather
  // than from the snapped click point.
  F().Pk.CursorX = l.XPosition; // the snapped cursor over the pin
  F().Pk.CursorY = l.YPosition;
  Key(Qt::Key_Right);
  Key(Qt::Key_Space); // the same as a click
  EXPECT_FALSE(F().PickActive);
  EXPECT_EQ(Lead(2).XPosition, l.XPosition + 1270);
  EXPECT_TRUE(Lead(2).LockedPos);
  EXPECT_TRUE(F().Ed.PackageChanged);
  F().ReGenPackage();
  EXPECT_EQ(Lead(2).XPosition, l.XPosition + 1270);
}

// One tick moves the carried shape to the cursor and draws it there in white; the same tick fills
// the clearance and unit labels. Escape ends the carry.
TEST_F(InteractionTest, TickDrawsTheCarriedPinAndShowsTheLabels) {
  const TLeadRec l = Lead(0);
  ClickAt(l.XPosition, l.YPosition);
  ASSERT_TRUE(F().PickActive);
  MoveTo(0, 0);
  F().RefreshTimerTimer();
  EXPECT_EQ(F().Pk.Item.Shape.X, F().Pk.CursorX);
  EXPECT_EQ(F().PackageImage->Picture.pixel(Pixel(F().Pk.CursorX, F().Pk.CursorY)),
            qRgb(255, 255, 255));
  EXPECT_TRUE(F().RouteSpaceLabel->text().startsWith(QStringLiteral("Minimum Routing Clearence = ")));
  EXPECT_EQ(F().XYUnitLabel->text(), QStringLiteral("mm"));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(F().PickActive);
}

TEST_F(InteractionTest, InsertAndDeletePinByKeys) {
  const size_t before = Pkg().Leads.size();
  ClickAt(Lead(0).XPosition, Lead(0).YPosition);
  F().Pk.CursorX = 20000;
  F().Pk.CursorY = 20000;
  // Insert adds a lead at the cursor (20000, 20000) and ends the pick.
  Key(Qt::Key_Insert);
  ASSERT_EQ(Pkg().Leads.size(), before + 1);
  EXPECT_EQ(Pkg().Leads.back().XPosition, 20000);
  EXPECT_FALSE(F().PickActive);
  // Delete toggles the mark; a second delete restores the pin.
  ClickAt(Lead(1).XPosition, Lead(1).YPosition);
  Key(Qt::Key_Delete);
  EXPECT_TRUE(Lead(1).Deleted);
  ClickAt(Lead(1).XPosition, Lead(1).YPosition);
  // The pop-up Delete toggles the same mark the Delete key set, so the lead comes back.
  Menu(&TPackageEditForm::DeletePinPU);
  EXPECT_FALSE(Lead(1).Deleted);
}

// Lead 15 is picked, then PinCount "8" rebuilds the package to 8 leads, so the carried index no
// longer exists. The next tick must end the carry, and a later click starts a fresh pick on a lead
// that exists.
TEST_F(InteractionTest, ACarriedPinThatARebuildTookAwayEndsTheCarry) {
  ClickAt(Lead(15).XPosition, Lead(15).YPosition);
  ASSERT_TRUE(F().PickActive);
  ASSERT_EQ(F().Pk.Item.ShapeID, 15);
  F().PinCount->setText(QStringLiteral("8"));
  ASSERT_EQ(Pkg().Leads.size(), 8u);
  F().RefreshTimerTimer();
  EXPECT_FALSE(F().PickActive);
  ClickAt(0, 0); // a fresh pick, no drop onto a lead that is gone
  EXPECT_TRUE(F().PickActive);
  EXPECT_LT(F().Pk.Item.ShapeID, 8);
}

// The body outline is a closed rectangle; its first side dragged by its
// middle moves both its corners, and the figure still ends where it starts.
TEST_F(InteractionTest, DraggingASideOfAClosedOutlineKeepsItClosed) {
  F().EditorTabCtrl->setCurrentWidget(F().OutLinePage);
  const TID_DrawFileFormat &o = Pkg().Outline;
  int body = -1;
  // The body is the first polyline with at least four points (eight values) whose last x,y pair
  // repeats its first, i.e. a closed figure. XYList holds pairs relative to the shape's X and Y.
  for (int i = 0; i < o.UsedShapes() && body < 0; ++i) {
    const TID_DrawRecord &r = o.Shapes[size_t(i)];
    const size_t n = r.UsedValues();
    if (r.GraphicType == TID_GraphicType::PolyLine && n >= 8 && r.XYList[0] == r.XYList[n - 2] &&
        r.XYList[1] == r.XYList[n - 1])
      body = i;
  }
  ASSERT_GE(body, 0);
  const TID_DrawRecord before = o.Shapes[size_t(body)];
  // Midpoint of the first side, in package coordinates, so the click finds a MidPoint rather than
  // a corner.
  const int32_t mx = before.X + (before.XYList[0] + before.XYList[2]) / 2;
  const int32_t my = before.Y + (before.XYList[1] + before.XYList[3]) / 2;
  // A fine grid keeps the snapped drop point close to the target.
  F().PackageSetGrid(10, 10, QLatin1Char('M'));
  ClickAt(mx, my);
  ASSERT_TRUE(F().PickActive);
  ASSERT_EQ(F().Pk.Item.FindType, TID_FindItemType::MidPoint);
  // A vertical first side can only be dragged sideways, so it moves by -1000 in X; otherwise it
  // moves by +1000 in Y.
  const bool vertical = before.XYList[0] == before.XYList[2];
  const int32_t dx = vertical ? -1000 : 0, dy = vertical ? 0 : 1000;
  MoveTo(mx + dx, my + dy);
  F().RefreshTimerTimer();
  ClickAt(mx + dx, my + dy);
  EXPECT_FALSE(F().PickActive);
  const TID_DrawRecord &after = Pkg().Outline.Shapes[size_t(body)];
  const size_t n = after.UsedValues();
  ASSERT_EQ(n, before.UsedValues());
  EXPECT_EQ(after.XYList[0], after.XYList[n - 2]);
  EXPECT_EQ(after.XYList[1], after.XYList[n - 1]);
  // Index 0 is the first point's x and 1 its y. Comparing with X or Y added checks the absolute
  // place changed, and equal values at moved and moved + 2 show both ends of the side moved
  // together.
  const size_t moved = vertical ? 0 : 1; // the coordinate the drag changed
  const int32_t base = vertical ? after.X : after.Y, baseBefore = vertical ? before.X : before.Y;
  EXPECT_NE(after.XYList[moved] + base, before.XYList[moved] + baseBefore);
  EXPECT_EQ(after.XYList[moved], after.XYList[moved + 2]);
}

TEST_F(InteractionTest, InsertPinOnABrokenPackageIsRefused) {
  ClickAt(Lead(0).XPosition, Lead(0).YPosition);
  // Lowering Paste.ShapeCount by one is enough for Insert to report a database error and add no
  // lead.
  Pkg().Paste.ShapeCount -= 1;
  const size_t before = Pkg().Leads.size();
  Key(Qt::Key_Insert);
  EXPECT_EQ(Pkg().Leads.size(), before);
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("Error Detected In Database. Insert Pin Aborted.")});
}

// RenamePin switches to renumber mode; typed letters are upper-cased ("a1" → "A1"). Each click
// names a lead and steps the name, A1 then A2, and sets LockedName so the names survive
// ReGenPackage. Escape goes back to pins mode.
TEST_F(InteractionTest, RenumberByTypingAndClicking) {
  Menu(&TPackageEditForm::RenamePin);
  EXPECT_EQ(F().Ed.EditMode, emRenumber);
  QTest::keyClicks(&F(), QStringLiteral("a1"));
  EXPECT_EQ(F().Pk.RenumberText, QStringLiteral("A1"));
  ClickAt(Lead(4).XPosition, Lead(4).YPosition);
  ClickAt(Lead(5).XPosition, Lead(5).YPosition);
  EXPECT_EQ(Lead(4).Name, QStringLiteral("A1"));
  EXPECT_EQ(Lead(5).Name, QStringLiteral("A2"));
  EXPECT_TRUE(Lead(5).LockedName);
  Key(Qt::Key_Escape);
  EXPECT_EQ(F().Ed.EditMode, emPins);
  F().ReGenPackage();
  EXPECT_EQ(Lead(4).Name, QStringLiteral("A1"));
}

// Giving lead 3 the name "1" that lead 0 held moves lead 0 to "17", so the name is not left on two
// leads.
TEST_F(InteractionTest, RenumberOneGivesTheFirstLeadTheNextName) {
  ASSERT_EQ(Lead(0).Name, QStringLiteral("1"));
  Menu(&TPackageEditForm::RenamePin);
  ClickAt(Lead(3).XPosition, Lead(3).YPosition);
  EXPECT_EQ(Lead(3).Name, QStringLiteral("1"));
  EXPECT_EQ(Lead(0).Name, QStringLiteral("17"));
}

// The steps run in order. Decal and Paste tabs clear PinOnTop, and Outline and Pins tabs check it
// again.
TEST_F(InteractionTest, TabsSetTheModeAndKeepThePinsBox) {
  ASSERT_TRUE(F().PinOnTop->isChecked());
  const struct {
    QWidget *TPackageEditForm::*page;
    int mode;
    bool pinsShown;
  } steps[] = {{&TPackageEditForm::DecalPage, emPads, false},
               {&TPackageEditForm::PastePage, emPaste, false},
               {&TPackageEditForm::OutLinePage, emOutline, true},
               {&TPackageEditForm::PinsPage, emPins, true}};
  for (const auto &s : steps) {
    F().EditorTabCtrl->setCurrentWidget(F().*s.page);
    EXPECT_EQ(F().Ed.EditMode, s.mode);
    EXPECT_EQ(F().PinOnTop->isChecked(), s.pinsShown);
  }
}

// Tabs are clicked through the tab bar, as a user would. While carried, the outline shape is
// marked Deleted; leaving the tab ends the carry and clears the mark, so the shape is still saved.
TEST_F(InteractionTest, ATabChangeWhileAFigureIsCarriedPutsItBack) {
  QTabBar *tabs = F().EditorTabCtrl->tabBar();
  auto clickTab = [&](QWidget *page) {
    const int i = F().EditorTabCtrl->indexOf(page);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
  };
  clickTab(F().OutLinePage);
  ASSERT_EQ(F().Ed.EditMode, emOutline);
  const int shapes = Pkg().Outline.UsedShapes();
  ASSERT_GT(shapes, 0);
  const TID_DrawRecord body = Pkg().Outline.Shapes[0];
  ClickAt(body.X + body.XYList[0], body.Y + body.XYList[1]);
  ASSERT_TRUE(F().PickActive);
  const int carried = F().Pk.Item.ShapeID;
  ASSERT_TRUE(Pkg().Outline.Shapes[size_t(carried)].Deleted);
  clickTab(F().PinsPage);
  EXPECT_FALSE(F().PickActive);
  EXPECT_FALSE(Pkg().Outline.Shapes[size_t(carried)].Deleted) << "hidden, yet still saved";
  // Drawn again where it was, and saved once.
  clickTab(F().OutLinePage);
  ClickAt(body.X + body.XYList[0], body.Y + body.XYList[1]);
  EXPECT_EQ(F().Pk.Item.ShapeID, carried);
  Key(Qt::Key_Escape);
  EXPECT_EQ(Pkg().Outline.UsedShapes(), shapes);
  EXPECT_FALSE(Pkg().Outline.Shapes[size_t(carried)].Deleted);
}

TEST_F(InteractionTest, DrawingAnOutlinePolylineAndAnArc) {
  F().EditorTabCtrl->setCurrentWidget(F().OutLinePage);
  const int before = Pkg().Outline.UsedShapes();
  Menu(&TPackageEditForm::InsertPolyLinePU);
  ASSERT_EQ(F().Ed.EditMode, emInsertOutline);
  // Each point is a click; between clicks a move and a tick draw the rubber band. The double-click
  // ends the line, so three points give XYCount 6.
  ClickAt(-5000, -5000);
  MoveTo(5000, -5000);
  F().RefreshTimerTimer();
  ClickAt(5000, -5000);
  MoveTo(5000, 5000);
  F().RefreshTimerTimer();
  const QPoint last = Pixel(5000, 5000);
  QTest::mouseDClick(F().PackageImage, Qt::LeftButton, {}, last);
  ASSERT_EQ(Pkg().Outline.UsedShapes(), before + 1);
  EXPECT_EQ(Pkg().Outline.Shapes[size_t(before)].XYCount, 6);
  Key(Qt::Key_Escape);
  EXPECT_EQ(F().Ed.EditMode, emOutline);

  // Three clicks make the arc, after which the editor sets OutlineLock and returns to outline mode
  // without Escape.
  Menu(&TPackageEditForm::InsertArcPU);
  ASSERT_EQ(F().Ed.EditMode, emInsertArc);
  ClickAt(0, 0);
  ASSERT_EQ(F().Pk.Item.FindXY, 2);
  MoveTo(2000, 0);
  F().RefreshTimerTimer();
  ClickAt(2000, 0);
  ClickAt(1000, 1000);
  ASSERT_EQ(Pkg().Outline.UsedShapes(), before + 2);
  EXPECT_EQ(Pkg().Outline.Shapes[size_t(before + 1)].GraphicType, TID_GraphicType::ArcPoints);
  EXPECT_TRUE(Pkg().OutlineLock);
  EXPECT_EQ(F().Ed.EditMode, emOutline);
}

// Each Ctrl+R turns the carried lead and ends the carry, so the lead is picked again for the
// second turn. After two turns width and height have traded places, to within 8.
TEST_F(InteractionTest, CtrlRTurnsTheCarriedPin) {
  const int32_t w = Lead(0).XSize, h = Lead(0).YSize;
  ASSERT_NE(w, h);
  for (int turn = 0; turn < 2; ++turn) {
    ClickAt(Lead(0).XPosition, Lead(0).YPosition);
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(F().PickActive);
  }
  EXPECT_NEAR(Lead(0).XSize, h, 8);
  EXPECT_NEAR(Lead(0).YSize, w, 8);
}

// ---- Command window -------------------------------------------------------------------------

// Runs keys once the command window is on the screen.
void WhenShown(std::function<void()> keys) {
  // Typing the command letter into the editor returns only after the command window has closed, so
  // the keys for that window come from this timer. It polls every 5 ms until PackModelessForm
  // exists and is visible, then stops, schedules its own deletion and runs the keys once.
  auto *timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, keys] {
    if (!PackModelessForm || !PackModelessForm->isVisible())
      return;
    timer->stop();
    timer->deleteLater();
    keys();
  });
  timer->start();
}

class CommandWindowTest : public InteractionTest {
protected:
  // Types the letter in the editor, then the keys into the command window.
  void Command(const QString &letter, const QString &rest, int lastKey = Qt::Key_Return) {
    // The timer is armed before the letter is typed, since the window opens during the keyClicks
    // call below.
    WhenShown([rest, lastKey] {
      QTest::keyClicks(PackModelessForm->UserText, rest);
      QTest::keyClick(PackModelessForm->UserText, Qt::Key(lastKey));
    });
    QTest::keyClicks(&F(), letter);
  }
  TPackModelessForm window_;
};

// "g 0.5" sets both grid axes to 500 and closes the window. "p 3" picks the lead named "3", index
// 2, and freezes the cursor on it.
TEST_F(CommandWindowTest, GridAndPinSelectThroughTheWindow) {
  Command(QStringLiteral("g"), QStringLiteral(" 0.5"));
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(Pkg().UserGridX, 500);
  EXPECT_EQ(Pkg().UserGridY, 500);
  Command(QStringLiteral("p"), QStringLiteral(" 3"));
  EXPECT_TRUE(F().PickActive);
  EXPECT_TRUE(F().CursorFrozen);
  EXPECT_EQ(F().Pk.Item.ShapeID, 2);
}

// A position too large to be a number is out of range like any other.
TEST_F(CommandWindowTest, AnOriginBeyondEveryNumberGetsTheRangeMessage) {
  const int32_t x0 = Lead(0).XPosition;
  // 99999999 mils, 200000 mm and a number beyond int32 all give the one range message; lead 0
  // stays put and no origin is pushed.
  for (const char *line : {" 99999999 0", " 200000MM 0", " -99999999999 0"}) {
    SCOPED_TRACE(line);
    messages_.Clear();
    Command(QStringLiteral("o"), QString::fromLatin1(line));
    EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral(
                                     "Position Out of Range: at most 100000 mm from the origin")});
    EXPECT_EQ(Lead(0).XPosition, x0);
    EXPECT_FALSE(F().OrigHasXY());
  }
}

TEST_F(CommandWindowTest, DThenXClosesWithoutADrag) {
  // X is not a drag edge: the window closes and the reference set just before stays drLeft. Either
  // case of the letter opens the window, as "D" then T shows.
  F().PackageDragLeft();
  WhenShown([] { QTest::keyClick(PackModelessForm->UserText, Qt::Key_X); });
  QTest::keyClicks(&F(), QStringLiteral("d"));
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(F().DragReference, drLeft);
  WhenShown([] { QTest::keyClick(PackModelessForm->UserText, Qt::Key_T); });
  QTest::keyClicks(&F(), QStringLiteral("D"));
  EXPECT_EQ(F().DragReference, drTop);
}

TEST_F(CommandWindowTest, DThenACapitalSetsTheDragEdge) {
  F().PackageDragCenter();
  // Shift goes down first and has no text: it is not the second key.
  WhenShown([] { QTest::keyClick(PackModelessForm->UserText, Qt::Key_T, Qt::ShiftModifier); });
  QTest::keyClicks(&F(), QStringLiteral("D"));
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(F().DragReference, drTop);
  WhenShown([] { QTest::keyClick(PackModelessForm->UserText, Qt::Key_L, Qt::ShiftModifier); });
  QTest::keyClicks(&F(), QStringLiteral("d"));
  EXPECT_EQ(F().DragReference, drLeft);
}

TEST_F(CommandWindowTest, ADotGridAtOrBelowZeroIsRefusedAndTheViewStillDraws) {
  const int32_t dots = Pkg().UserGridDot;
  // Both refused lines beep once each and leave UserGridDot as it was.
  for (const QString &line : {QStringLiteral("D -1"), QStringLiteral("D 0")}) {
    SCOPED_TRACE(line.toStdString());
    const int beeps = PackBeepCount;
    Command(QStringLiteral("g"), line);
    EXPECT_EQ(PackBeepCount, beeps + 1);
    EXPECT_EQ(Pkg().UserGridDot, dots);
  }
  // One read from an old file draws the view's own dots, and returns.
  Pkg().UserGridDot = -1;
  F().DrawPackage(-1, 0, 0);
  Pkg().UserGridDot = 1;
  F().DrawPackage(-1, 0, 0);
  Command(QStringLiteral("g"), QStringLiteral("d 0.5"));
  EXPECT_EQ(Pkg().UserGridDot, 500);
}

TEST_F(CommandWindowTest, MovesBeyondWhatTheGeometryHoldsAreRefused) {
  const TLeadRec l0 = Lead(0), l1 = Lead(1);
  // The place of a picked pin, and a pin moved by name.
  Command(QStringLiteral("p"), QStringLiteral(" 1"));
  ASSERT_TRUE(F().PickActive);
  Command(QStringLiteral("s"), QStringLiteral(" 80000000 0"));
  Key(Qt::Key_Space);
  Command(QStringLiteral("m"), QStringLiteral(" p 2 -80000000 0"));
  // Plain numbers are mils: each is 2032 m from the origin.
  EXPECT_EQ(messages_.Texts(), QStringList(2, PositionRangeMessage()));
  // A tick after the two refusals adds no third message, and neither lead has moved.
  F().RefreshTimerTimer();
  EXPECT_EQ(messages_.Texts().size(), 2) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(Lead(0).XPosition, l0.XPosition);
  EXPECT_EQ(Lead(1).XPosition, l1.XPosition);
  // In range they still move.
  Command(QStringLiteral("m"), QStringLiteral(" p 2 10 0"));
  EXPECT_EQ(Lead(1).XPosition, 254);
}

TEST_F(CommandWindowTest, ARefusedOriginIsNotUndoneByTheNextPop) {
  const int32_t x0 = Lead(0).XPosition;
  Command(QStringLiteral("o"), QStringLiteral(" 1.0 0"));
  // "o 1.0 0" moves the origin by 1 mm, so the group's XOffset and lead 0 shift by -1000.
  EXPECT_EQ(Group().XOffset, -1000);
  EXPECT_EQ(Lead(0).XPosition, x0 - 1000);
  // 2032 m from the origin: refused, and the stack stays as it was.
  Command(QStringLiteral("o"), QStringLiteral(" 80000000 0"));
  EXPECT_EQ(messages_.Texts(), QStringList(PositionRangeMessage()));
  EXPECT_EQ(Group().XOffset, -1000);
  // One pop goes back to where the package was before the move that was made.
  Command(QStringLiteral("o"), QString());
  EXPECT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(Group().XOffset, 0);
  EXPECT_EQ(Lead(0).XPosition, x0);
  EXPECT_FALSE(F().OrigHasXY());
}

// ---- Pin and pad window ------------------------------------------------------------------------

class PinPadTest : public InteractionTest {
protected:
  void SetUp() override {
    InteractionTest::SetUp();
    window_.show();
  }
  TPinPadForm window_;
};

// With PinShapeDetails on, Ctrl-click shows lead 5 in the window ("P:6") without picking it. With
// units "I", 254 shows as "10.0 mil". Save is enabled only for the text that reads as a change it
// can store.
TEST_F(PinPadTest, CtrlClickShowsTheLeadAndSavedEditsTakeTheirLocks) {
  F().PinShapeDetails->setChecked(true);
  ClickAt(Lead(5).XPosition, Lead(5).YPosition, Qt::ControlModifier);
  EXPECT_FALSE(F().PickActive);
  EXPECT_EQ(window_.CurPinEdit->text(), QStringLiteral("P:6"));
  Pkg().UserGridUnits = QStringLiteral("I");
  Pkg().Leads[5].XSize = 254;
  window_.Update();
  EXPECT_EQ(window_.PinXSizeEdit->text(), QStringLiteral("10.0 mil"));
  const struct {
    const char *text;
    bool saveable;
  } typed[] = {{"10.05 mil", false}, {"10.2 mil", true}, {"abc", false}};
  for (const auto &t : typed) {
    window_.PinXSizeEdit->setText(QString::fromLatin1(t.text));
    EXPECT_EQ(window_.SaveBtn->isEnabled(), t.saveable) << t.text;
  }
  // 10.2 mil is 259 (10.2 × 25.4 = 259.08) and 20 mil is 508. Saving sets LockedSize for the size
  // and LockedPAD for the toe edit, while LockedPADToe stays false. Save then greys out until the
  // next edit.
  window_.PinXSizeEdit->setText(QStringLiteral("10.2 mil"));
  window_.ToeSizeEdit->setText(QStringLiteral("20 mil"));
  Pkg().Leads[5].LockedPAD = false;
  Pkg().Leads[5].LockedPADToe = false;
  UserInput::Click(window_.SaveBtn);
  EXPECT_EQ(Lead(5).XSize, 259);
  EXPECT_TRUE(Lead(5).LockedSize);
  EXPECT_EQ(Lead(5).ToeSize, 508);
  EXPECT_TRUE(Lead(5).LockedPAD);
  EXPECT_FALSE(Lead(5).LockedPADToe);
  EXPECT_FALSE(window_.SaveBtn->isEnabled());
}

TEST_F(PinPadTest, ARedEditIsNeverWritten) {
  window_.PinSelect(1);
  const int32_t before = Lead(1).XPosition;
  // The valid text is overwritten by an invalid one, and Save must not write either.
  window_.PinXPosEdit->setText(QStringLiteral("9 mm"));
  window_.PinXPosEdit->setText(QStringLiteral("abc"));
  UserInput::Click(window_.SaveBtn);
  EXPECT_EQ(Lead(1).XPosition, before);
}

TEST_F(PinPadTest, ButtonsActAtOnce) {
  window_.PinSelect(0);
  Pkg().Leads[0].LockedHole = Pkg().Leads[0].LockedAnnuRing = true;
  Pkg().Leads[0].LockedPADPos = Pkg().Leads[0].LockedPADToe = true;
  Pkg().Leads[0].LeadSMT = false;
  window_.Update();
  // Turning a lead to SMT clears its hole, ring, pad-position and toe locks and sets LockedPAD.
  window_.SMT->click();
  EXPECT_TRUE(Lead(0).LeadSMT);
  EXPECT_FALSE(Lead(0).LockedHole || Lead(0).LockedAnnuRing || Lead(0).LockedPADPos ||
               Lead(0).LockedPADToe);
  EXPECT_TRUE(Lead(0).LockedPAD);
  // "Poly" paste takes the pad's shape and shows it.
  window_.PadRectBtn->click();
  window_.PastePolyBtn->click();
  EXPECT_EQ(Lead(0).AppShape, asAuto);
  EXPECT_TRUE(window_.PasteRectBtn->isChecked());
  // Hole locks on a surface-mount lead are refused.
  window_.LockedHole->click();
  EXPECT_FALSE(Lead(0).LockedHole);
  EXPECT_EQ(messages_.Texts().last(), QStringLiteral("SMT Leads have no hole to lock."));
}

TEST_F(PinPadTest, PastePositionIsOffWithoutAPasteShape) {
  window_.PinSelect(3);
  EXPECT_TRUE(window_.PasteXPosEdit->isEnabled());
  // With only two paste shapes, lead 3 has none, so Update disables both paste position edits
  // while the pin position stays editable.
  Pkg().Paste.ShapeCount = 2;
  window_.Update();
  EXPECT_FALSE(window_.PasteXPosEdit->isEnabled());
  EXPECT_FALSE(window_.PasteYPosEdit->isEnabled());
  EXPECT_TRUE(window_.PinXPosEdit->isEnabled());
}

TEST_F(PinPadTest, NothingIsWritableWhenTheLeadIsGone) {
  window_.PinSelect(0);
  window_.PinXPosEdit->setText(QStringLiteral("3 mm"));
  ASSERT_TRUE(window_.SaveBtn->isEnabled());
  // With no lead left, Update disables Save and drops every tracked input, so the click below
  // changes nothing.
  Pkg().Leads.clear();
  window_.Update();
  EXPECT_FALSE(window_.SaveBtn->isEnabled());
  EXPECT_TRUE(window_.UserInputs.empty());
  UserInput::Click(window_.SaveBtn); // must not write through a stale lead
  EXPECT_TRUE(Pkg().Leads.empty());
}

} // namespace
