// Hand edits in the package view without the window: snapping, picking,
// drops, inserted pins, re-numbering, the routing clearance, drawn figures,
// polygons and the quarter turn.

#include "PackEditTestSupport.h"
#include "PackFigures.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>

using namespace PackTest;

namespace {

// A 16-pin gull-wing package: pins 1.27 mm apart in two rows.
TPackEditState Soic() {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 16, 2, 1270, 6096, 381, 600);
  RegeneratePackage(ed);
  return ed;
}

bool All(int) {
  return true;
}

TEST(PackPicking, SnapRoundsHalvesAwayFromZero) {
  const struct {
    int32_t v, g, want;
  } cases[] = {{-635, 1270, -1270}, {634, 1270, 0}, {635, 1270, 1270}, {-634, 1270, 0},
               {0, 1270, 0},        {777, 0, 777}};
  for (const auto &c : cases)
    EXPECT_EQ(SnapToGrid(c.v, c.g), c.want) << c.v << " on " << c.g;
}

TEST(PackPicking, PicksTheNearestVisiblePinHoweverFar) {
  TPackEditState ed = Soic();
  TPackPick pick;
  const TLeadRec &l5 = ed.CurPackage.Leads[4];
  ASSERT_TRUE(PickShapeAt(ed, pick, l5.XPosition + 100, l5.YPosition + 20, All));
  EXPECT_EQ(pick.Item.ShapeID, 4);
  // A far click still finds a pin.
  ASSERT_TRUE(PickShapeAt(ed, pick, 9000000, 9000000, All));
  // A hidden lead (a bottom pin with its view box cleared) is never picked.
  ASSERT_TRUE(PickShapeAt(ed, pick, l5.XPosition, l5.YPosition, [](int i) { return i != 4; }));
  EXPECT_NE(pick.Item.ShapeID, 4);
}

TEST(PackPicking, DragReferencePutsTheEdgeUnderTheCursor) {
  TPackEditState ed = Soic();
  TPackPick pick;
  ASSERT_TRUE(PickShapeAt(ed, pick, ed.CurPackage.Leads[0].XPosition,
                          ed.CurPackage.Leads[0].YPosition, All));
  TID_DrawRecord s = pick.Item.Shape;
  CalcShapeExtent(s);
  const int32_t h = s.YMax - s.YMin;
  pick.CursorX = 5000;
  pick.CursorY = 8000;
  CarryTo(pick.Item.Shape, pick.CursorX, pick.CursorY, 0);
  ASSERT_TRUE(DropPickedItem(ed, pick));
  RebuildPackage(ed);
  EXPECT_EQ(ed.CurPackage.Leads[0].XPosition, 5000);
  EXPECT_EQ(ed.CurPackage.Leads[0].YPosition, 8000 - h / 2);
  EXPECT_TRUE(ed.CurPackage.Leads[0].LockedPos);
}

TEST(PackPicking, DroppedPadIsStoredAgainstItsGroupOffsetAndKept) {
  TPackEditState ed = Soic();
  ed.CurPackage.LeadGroups[0].XOffset = 300;
  ed.CurPackage.LeadGroups[0].YOffset = -200;
  ed.EditMode = emPads;
  TPackPick pick;
  ASSERT_TRUE(PickShapeAt(ed, pick, 0, 0, All));
  const int id = pick.Item.ShapeID;
  CarryTo(pick.Item.Shape, 4000, 4100, 4);
  ASSERT_TRUE(DropPickedItem(ed, pick));
  EXPECT_EQ(ed.CurPackage.Leads[size_t(id)].PAD_XPos, 3700);
  EXPECT_EQ(ed.CurPackage.Leads[size_t(id)].PAD_YPos, 4300);
  EXPECT_TRUE(ed.CurPackage.Leads[size_t(id)].LockedPADPos);
  RegeneratePackage(ed);
  EXPECT_EQ(ed.CurPackage.Leads[size_t(id)].PAD_XPos, 3700);
  EXPECT_EQ(ed.CurPackage.Leads[size_t(id)].PAD_YPos, 4300);
}

TEST(PackPicking, DroppedPasteTakesThePointAndItsLock) {
  TPackEditState ed = Soic();
  ed.EditMode = emPaste;
  TPackPick pick;
  ASSERT_TRUE(PickShapeAt(ed, pick, 0, 0, All));
  const int id = pick.Item.ShapeID;
  CarryTo(pick.Item.Shape, -2500, 3300, 4);
  ASSERT_TRUE(DropPickedItem(ed, pick));
  EXPECT_EQ(ed.CurPackage.Paste.Shapes[size_t(id)].X, -2500);
  EXPECT_EQ(ed.CurPackage.Paste.Shapes[size_t(id)].Y, 3300);
  EXPECT_TRUE(ed.CurPackage.Leads[size_t(id)].LockedPastePos);
}

TEST(PackPicking, InsertedPinTakesTheFirstFreeNameAndTheNextNumber) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 14, 2, 1270, 6096, 381, 600);
  RegeneratePackage(ed);
  for (size_t i = 0; i < ed.CurPackage.Leads.size(); ++i)
    ed.CurPackage.Leads[i].Number = int32_t(i + 1);
  ed.CurPackage.Leads[3].Name = QStringLiteral("15");
  const TLeadRec source = ed.CurPackage.Leads[2];
  ASSERT_TRUE(InsertPin(ed, 2, 9000, 1000));
  const TLeadRec &n = ed.CurPackage.Leads.back();
  EXPECT_EQ(n.Name, QStringLiteral("16"));
  EXPECT_EQ(n.Number, 15);
  EXPECT_EQ(n.PinType, ptManual);
  EXPECT_EQ(n.XPosition, 9000);
  EXPECT_EQ(n.PAD_XPos - n.XPosition, source.PAD_XPos - source.XPosition);
  EXPECT_EQ(n.ShapeID, 14);
  EXPECT_EQ(ed.CurPackage.Pins.UsedShapes(), 15);
  RegeneratePackage(ed);
  ASSERT_EQ(ed.CurPackage.Leads.size(), 15u);
  EXPECT_EQ(ed.CurPackage.Leads.back().XPosition, 9000);
}

TEST(PackPicking, InsertPinRefusesLayersOutOfStep) {
  TPackEditState ed = Soic();
  ed.CurPackage.Paste.ShapeCount -= 1;
  const TLeadArray before = ed.CurPackage.Leads;
  EXPECT_FALSE(InsertPin(ed, 0, 0, 0));
  EXPECT_EQ(ed.CurPackage.Leads, before);
}

TEST(PackPicking, RenumberTextSteps) {
  const struct {
    const char *from, *to;
  } cases[] = {{"A", "A1"}, {"A9", "A10"}, {"B007", "B008"}, {"A09", "A010"}, {"1", "2"},
               {"A99", "A100"}};
  for (const auto &c : cases)
    EXPECT_EQ(NextRenumberText(QString::fromLatin1(c.from)), QString::fromLatin1(c.to)) << c.from;
}

TEST(PackPicking, IntegerRenumberLeavesNoDoubledName) {
  TPackEditState ed = Soic();
  // Two other leads already bear the name the click gives.
  ed.CurPackage.Leads[5].Name = QStringLiteral("1");
  TPackPick pick;
  pick.RenumberText = QStringLiteral("1");
  const TLeadRec &target = ed.CurPackage.Leads[7];
  ASSERT_TRUE(RenumberPinAt(ed, pick, target.XPosition, target.YPosition));
  QStringList names = Names(ed.CurPackage);
  EXPECT_EQ(names[7], QStringLiteral("1"));
  EXPECT_EQ(names.count(QStringLiteral("1")), 1);
  names.removeDuplicates();
  EXPECT_EQ(names.size(), 16);
  EXPECT_EQ(pick.RenumberText, QStringLiteral("2"));
  EXPECT_TRUE(ed.CurPackage.Leads[7].LockedName);
}

TEST(PackPicking, RoutingClearanceOfAPadColumn) {
  TPackEditState ed = NewState();
  // One column: pads 1.27 mm apart, 0.6 mm high.
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 8, 2, 1270, 6096, 381, 600);
  RegeneratePackage(ed);
  TID_DrawFileFormat &pads = ed.CurPackage.Pads;
  for (int i = 0; i < pads.UsedShapes(); ++i) {
    TID_DrawRecord &s = pads.Shapes[size_t(i)];
    s.GraphicType = TID_GraphicType::SolidRect;
    s.X = 0;
    s.Y = i * 1270;
    s.XYList = {-400, -300, 400, 300};
    s.XYCount = 4;
  }
  EXPECT_EQ(CalcRoutingClearance(ed), 670);
  EXPECT_EQ(RoutingClearanceText(670), QStringLiteral("Minimum Routing Clearence = 0.67mm  26mil"));
  EXPECT_EQ(RoutingClearanceText(-5), QStringLiteral("Minimum Routing Clearence = 0mm  0mil"));
}

// ---- Figures -----------------------------------------------------------------------------------

double ArcMidAngle(const TID_DrawRecord &arc) {
  // Counter-clockwise from start to end: the middle of the sweep.
  const double a1 = std::atan2(arc.XYList[1], arc.XYList[0]);
  double a2 = std::atan2(arc.XYList[3], arc.XYList[2]);
  while (a2 <= a1)
    a2 += 2 * M_PI;
  return (a1 + a2) / 2;
}

TEST(PackFigures, ArcThroughTheCursor) {
  const struct {
    int32_t px, py, cx, cy, r;
  } cases[] = {{1000, 1000, 1000, 0, 1000},
               {1000, 500, 1000, -750, 1250},
               {1000, 5, 1000, 0, 1000},      // on the chord: a half circle
               {1000, -500, 1000, 750, 1250}}; // the other side
  for (const auto &c : cases) {
    TArcChord chord;
    SetArcChord(chord, 0, 0, 2000, 0);
    TID_DrawRecord arc;
    ArcThroughPoint(chord, c.px, c.py, arc);
    EXPECT_EQ(arc.GraphicType, TID_GraphicType::ArcPoints);
    EXPECT_EQ(arc.X, c.cx) << c.py;
    EXPECT_EQ(arc.Y, c.cy) << c.py;
    EXPECT_NEAR(std::hypot(arc.XYList[0], arc.XYList[1]), c.r, 1);
    // It bulges toward the cursor.
    const double mid = ArcMidAngle(arc);
    const double my = arc.Y + c.r * std::sin(mid);
    EXPECT_EQ(my > 0, c.py > 0) << c.py;
  }
}

TEST(PackFigures, ArcAndCircleClicksStoreThemInTheOutline) {
  TPackEditState ed = Soic();
  const int before = ed.CurPackage.Outline.UsedShapes();
  TPackPick pick;
  SetupNewFigure(ed, pick, emInsertArc);
  pick.CursorX = 0, pick.CursorY = 0;
  EXPECT_FALSE(ArcInsertClick(ed, pick));
  pick.CursorX = 2000;
  EXPECT_FALSE(ArcInsertClick(ed, pick));
  pick.CursorX = 1000, pick.CursorY = 1000;
  EXPECT_TRUE(ArcInsertClick(ed, pick));
  EXPECT_EQ(ed.EditMode, emOutline);
  ASSERT_EQ(ed.CurPackage.Outline.UsedShapes(), before + 1);
  const TID_DrawRecord &arc = ed.CurPackage.Outline.Shapes[size_t(before)];
  EXPECT_EQ(arc.X, 1000);
  EXPECT_EQ(arc.Y, 0);
  EXPECT_TRUE(ed.CurPackage.OutlineLock);

  SetupNewFigure(ed, pick, emInsertCircle);
  pick.CursorX = 3000, pick.CursorY = 3000;
  EXPECT_FALSE(CircleInsertClick(ed, pick));
  pick.CursorX = 3000, pick.CursorY = 3500;
  EXPECT_TRUE(CircleInsertClick(ed, pick));
  const TID_DrawRecord &circle = ed.CurPackage.Outline.Shapes[size_t(before + 1)];
  EXPECT_EQ(circle.XYList, (TID_IntArray{500, 0, 500, 0}));
  EXPECT_EQ(circle.X, 3000);
}

TEST(PackFigures, PolylineDoubleClickLeavesNoDoubledPointAndZeroIsStoredAsOne) {
  TPackEditState ed = Soic();
  ed.CurLG = 0;
  const int before = ed.CurPackage.Outline.UsedShapes();
  TPackPick pick;
  SetupNewFigure(ed, pick, emInsertOutline);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{2000, 0}, std::pair{2000, 3000}}) {
    pick.CursorX = x, pick.CursorY = y;
    FigureFollowCursor(ed, pick);
    AddOutlinePoint(ed, pick);
  }
  // The double-click's first click added the last point again.
  FinishOutlinePolyline(ed, pick);
  ASSERT_EQ(ed.CurPackage.Outline.UsedShapes(), before + 1);
  const TID_DrawRecord &line = ed.CurPackage.Outline.Shapes[size_t(before)];
  EXPECT_EQ(line.XYList, (TID_IntArray{1, 1, 2000, 1, 2000, 3000}));
  // The next polyline starts at once.
  EXPECT_EQ(ed.EditMode, emInsertOutline);
  EXPECT_EQ(pick.Item.FindXY, -2);
}

TEST(PackFigures, DeletingVerticesAndFigures) {
  TPackEditState ed = Soic();
  TID_DrawFileFormat &o = ed.CurPackage.Outline;
  InitDrawFile(o);
  AddPolyLine(o, 100, 50000, 50000, {{0, 0}, {1000, 0}, {2000, 0}});
  AddPolyLine(o, 100, 90000, 90000, {{0, 0}});
  AddArc(o, 100, -90000, -90000, 500, 0, 500, 0);
  TPackPick pick;
  // Middle vertex of the three-point line.
  ASSERT_TRUE(PickOutlineItem(ed, pick, 51000, 50000));
  ASSERT_EQ(pick.Item.FindType, TID_FindItemType::Vertex);
  DeleteOutlineItem(ed, pick);
  EXPECT_EQ(o.Shapes[0].XYList, (TID_IntArray{0, 0, 2000, 0}));
  EXPECT_FALSE(o.Shapes[0].Deleted);
  // The vertex of a one-point figure takes the figure.
  ASSERT_TRUE(PickOutlineItem(ed, pick, 90000, 90000));
  DeleteOutlineItem(ed, pick);
  ASSERT_EQ(o.UsedShapes(), 2);
  // A circle picked at its centre goes too, not hidden.
  ASSERT_TRUE(PickOutlineItem(ed, pick, -90000, -90000));
  EXPECT_EQ(pick.Item.FindType, TID_FindItemType::ArcCenter);
  DeleteOutlineItem(ed, pick);
  ASSERT_EQ(o.UsedShapes(), 1);
  EXPECT_TRUE(ed.CurPackage.OutlineLock);
}

TEST(PackFigures, FigurePickedAtItsReferencePointIsRemovedOnDelete) {
  TPackEditState ed = Soic();
  TID_DrawFileFormat &o = ed.CurPackage.Outline;
  InitDrawFile(o);
  AddPolygon(o, 0, 70000, 70000, {{500, 500}, {900, 500}, {900, 900}});
  TPackPick pick;
  ASSERT_TRUE(PickOutlineItem(ed, pick, 70000, 70000));
  ASSERT_EQ(pick.Item.FindType, TID_FindItemType::None);
  DeleteOutlineItem(ed, pick);
  EXPECT_EQ(o.UsedShapes(), 0);
}

TEST(PackFigures, PadPolygonMovesThePadToItsCentreAndLocksIt) {
  TPackEditState ed = Soic();
  ed.CurPackage.LeadGroups[0].XOffset = 100;
  ed.EditMode = emPads;
  TPackPick pick;
  pick.PolygonEntry = true;
  ASSERT_TRUE(PickShapeAt(ed, pick, 0, 0, All));
  const int id = pick.Item.ShapeID;
  BeginPolygonEntry(pick);
  // Points at (0,0), (2000,0), (2000,1000), (0,1000) and the one following the cursor.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{2000, 0}, std::pair{2000, 1000},
                      std::pair{0, 1000}, std::pair{0, 1000}}) {
    pick.CursorX = x, pick.CursorY = y;
    FigureFollowCursor(ed, pick);
    AddPolygonPoint(pick);
  }
  ASSERT_EQ(FinishPolygon(ed, pick), TPolygonResult::Stored);
  const TLeadRec &l = ed.CurPackage.Leads[size_t(id)];
  EXPECT_EQ(l.PAD_XPos, 1000 - 100);
  EXPECT_EQ(l.PAD_YPos, 500);
  EXPECT_TRUE(l.LockedPAD);
  EXPECT_TRUE(l.LockedPADPos);
  EXPECT_EQ(l.PadShape, psPolygon);
  EXPECT_EQ(ed.CurPackage.Pads.Shapes[size_t(id)].GraphicType, TID_GraphicType::Polygon);
}

TEST(PackFigures, ThroughHolePinPolygonSetsSizeAndDrill) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptDiscrete, 2, 1, 5080, 5080, 1000, 1000);
  RegeneratePackage(ed);
  ed.CurPackage.Leads[0].LeadSMT = false;
  ed.EditMode = emPins;
  TPackPick pick;
  pick.PolygonEntry = true;
  const TLeadRec &l0 = ed.CurPackage.Leads[0];
  ASSERT_TRUE(PickShapeAt(ed, pick, l0.XPosition, l0.YPosition, All));
  ASSERT_EQ(pick.Item.ShapeID, 0);
  BeginPolygonEntry(pick);
  for (auto [x, y] : {std::pair{0, 100}, std::pair{3000, 100}, std::pair{3000, 2100},
                      std::pair{0, 2100}, std::pair{0, 100}, std::pair{0, 100}}) {
    pick.CursorX = x, pick.CursorY = y;
    FigureFollowCursor(ed, pick);
    AddPolygonPoint(pick);
  }
  ASSERT_EQ(FinishPolygon(ed, pick), TPolygonResult::Stored);
  const TLeadRec &l = ed.CurPackage.Leads[0];
  EXPECT_EQ(l.XSize, 3000);
  EXPECT_EQ(l.YSize, 2000);
  EXPECT_GT(l.Drill, 0);
  EXPECT_TRUE(l.LockedHole && l.LockedPAD && l.LockedPos && l.LockedSize);
  EXPECT_EQ(l.PinShape, psPolygon);
  EXPECT_EQ(ed.CurPackage.Pins.Shapes[0].X, l.XPosition);
}

TEST(PackFigures, TooFewPolygonPointsStoreNothing) {
  TPackEditState ed = Soic();
  ed.EditMode = emPads;
  TPackPick pick;
  pick.PolygonEntry = true;
  ASSERT_TRUE(PickShapeAt(ed, pick, 0, 0, All));
  const TLeadArray before = ed.CurPackage.Leads;
  BeginPolygonEntry(pick);
  AddPolygonPoint(pick);
  EXPECT_EQ(FinishPolygon(ed, pick), TPolygonResult::TooFewPoints);
  EXPECT_EQ(ed.CurPackage.Leads, before);
}

TEST(PackFigures, TwoTurnsOfARectangularPinMakeAQuarterTurn) {
  TPackEditState ed = Soic();
  ed.CurPackage.Pins.Shapes[0].GraphicType = TID_GraphicType::SolidRect;
  const int32_t w = ed.CurPackage.Leads[0].XSize, h = ed.CurPackage.Leads[0].YSize;
  ASSERT_NE(w, h);
  ASSERT_TRUE(TurnPin(ed, 0));
  ASSERT_TRUE(TurnPin(ed, 0));
  EXPECT_NEAR(ed.CurPackage.Leads[0].XSize, h, 8);
  EXPECT_NEAR(ed.CurPackage.Leads[0].YSize, w, 8);
  EXPECT_EQ(ed.CurPackage.Leads[0].PinShape, psPolygon);
  EXPECT_TRUE(ed.CurPackage.Leads[0].LockedSize);
  // A round pin does not turn.
  ed.CurPackage.Pins.Shapes[1].GraphicType = TID_GraphicType::SolidCircle;
  EXPECT_FALSE(TurnPin(ed, 1));
}

} // namespace
