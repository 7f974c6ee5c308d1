#include "PackEditTestSupport.h"
#include "PackViewGrid.h"

#include <gtest/gtest.h>

using namespace PackTest;

namespace {

// A 16-pin gull-wing main group and a second, discrete group of 2.
TPackEditState TwoGroups() {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 16, 2, 1270, 6096, 381, 508);
  TLeadGroupRec second;
  second.Clear();
  SetGroup(second, ptDiscrete, 2, 1, 5080, 5080, 508, 508);
  ed.CurPackage.LeadGroups.push_back(second);
  ed.CurPackage.LeadGroups.push_back(second); // a third to move alone
  RegeneratePackage(ed);
  return ed;
}

std::vector<TXY> ShapeCentres(const TID_DrawFileFormat &layer) {
  std::vector<TXY> xy;
  for (int i = 0; i < layer.UsedShapes(); ++i)
    xy.push_back({layer.Shapes[size_t(i)].X, layer.Shapes[size_t(i)].Y});
  return xy;
}

std::vector<TXY> Moved(std::vector<TXY> xy, int32_t dx, int32_t dy) {
  for (TXY &p : xy)
    p = {p.X + dx, p.Y + dy};
  return xy;
}

TEST(PackPipeline, TwoRegenerationsInARowGiveTheSameLeadsAndLayers) {
  TPackEditState ed = TwoGroups();
  ed.CurPackage.LeadGroups[1].XOffset = 7000;
  ed.CurPackage.LeadGroups[1].YOffset = -300;
  RegeneratePackage(ed);
  // A hand-placed pad and a moved pin survive.
  TLeadRec &pin3 = ed.CurPackage.Leads[2];
  pin3.LockedPAD = true;
  pin3.ToeSize = 999;
  pin3.LockedPos = true;
  pin3.XPosition += 111;
  RegeneratePackage(ed);
  const TID_Package first = ed.CurPackage;
  RegeneratePackage(ed);
  EXPECT_EQ(ed.CurPackage.Leads, first.Leads);
  for (auto layer : {&TID_Package::Pins, &TID_Package::Pads, &TID_Package::Paste,
                     &TID_Package::Outline}) {
    EXPECT_EQ(ShapeCentres(ed.CurPackage.*layer), ShapeCentres(first.*layer));
    EXPECT_EQ((ed.CurPackage.*layer).XMin, (first.*layer).XMin);
    EXPECT_EQ((ed.CurPackage.*layer).YMax, (first.*layer).YMax);
  }
  EXPECT_EQ(ed.CurPackage.Leads[2].ToeSize, 999);
  EXPECT_EQ(ed.CurPackage.Pads.Shapes[2].XYList, first.Pads.Shapes[2].XYList);
  EXPECT_NE(ed.CurPackage.Pads.Shapes[2].XYList, ed.CurPackage.Pads.Shapes[3].XYList);
  EXPECT_EQ(ed.CurPackage.Leads[2].XPosition, first.Leads[2].XPosition);
  // The second group keeps its offset from where the generator puts it.
  for (const TLeadRec &l : ed.CurPackage.Leads)
    if (l.GroupNumber == 1) {
      EXPECT_EQ(l.YPosition, -300);
    }
  for (size_t i = 0; i < ed.CurPackage.Leads.size(); ++i)
    EXPECT_EQ(ed.CurPackage.Leads[i].ShapeID, int32_t(i));
  EXPECT_TRUE(ed.OldLeads.empty());
  EXPECT_EQ(ed.OldPins.ShapeCount, 0);
}

TEST(PackPipeline, OriginMoveOfTheMainGroupMovesAllOfALaterGroupOnlyItself) {
  struct TCase {
    int32_t CurLG;
    int32_t Moves[3]; // by group
    int32_t Offsets[3];
    bool OutlineMoves;
  };
  for (const TCase &c : {TCase{0, {500, 500, 500}, {500, 500, 500}, true},
                         TCase{2, {0, 0, -500}, {0, 0, -500}, false}}) {
    SCOPED_TRACE(c.CurLG);
    TPackEditState ed = TwoGroups();
    const TID_Package before = ed.CurPackage;
    ed.CurLG = c.CurLG;
    ed.RefitView = true;
    OffSetApply(ed, 500, 0);
    EXPECT_FALSE(ed.RefitView);
    const TID_Package &after = ed.CurPackage;
    for (size_t i = 0; i < after.Leads.size(); ++i) {
      const int32_t dx = c.Moves[after.Leads[i].GroupNumber];
      EXPECT_EQ(after.Leads[i].XPosition, before.Leads[i].XPosition + dx);
      EXPECT_EQ(after.Leads[i].PAD_XPos, before.Leads[i].PAD_XPos); // pad positions stay
      for (auto layer : {&TID_Package::Pins, &TID_Package::Pads, &TID_Package::Paste})
        EXPECT_EQ((after.*layer).Shapes[i].X, (before.*layer).Shapes[i].X + dx);
    }
    for (size_t g = 0; g < 3; ++g)
      EXPECT_EQ(after.LeadGroups[g].XOffset, c.Offsets[g]);
    EXPECT_EQ(ShapeCentres(after.Outline),
              Moved(ShapeCentres(before.Outline), c.OutlineMoves ? 500 : 0, 0));
    EXPECT_EQ(after.Pins.XMax, before.Pins.XMax + std::max(c.Moves[0], c.Moves[2]));
  }
  // No current group: nothing moves.
  TPackEditState ed = TwoGroups();
  ed.CurLG = 3;
  const TLeadArray leads = ed.CurPackage.Leads;
  OffSetApply(ed, 500, 0);
  EXPECT_EQ(ed.CurPackage.Leads, leads);
}

TEST(PackPipeline, PinEdgesOfAPinShape) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 2, 1, 2000, 0, 600, 1000);
  RegeneratePackage(ed);
  // Move pin 1 to (0, 3000) as its shape: 600 wide, 1000 high.
  TLeadRec &pin1 = ed.CurPackage.Leads[0];
  ASSERT_EQ(pin1.Name, "1");
  ed.CurPackage.Pins.Shapes[0].X = 0;
  ed.CurPackage.Pins.Shapes[0].Y = 3000;
  struct TCase {
    char Edge;
    int32_t X, Y;
  };
  for (const TCase &c : {TCase{'T', 0, 3500}, TCase{'B', 0, 2500}, TCase{'L', -300, 3000},
                         TCase{'R', 300, 3000}, TCase{'C', 0, 3000}}) {
    int32_t x = -1, y = -1;
    QChar unit;
    PinEdgePoint(ed, QStringLiteral("1"), QLatin1Char(c.Edge), x, y, unit);
    EXPECT_EQ((TXY{x, y}), (TXY{c.X, c.Y})) << c.Edge;
    EXPECT_EQ(unit, QLatin1Char('I')); // a new package counts in mils
    OffsetOfPinEdge(ed, 0, QLatin1Char(c.Edge), x, y);
    EXPECT_EQ((TXY{x, y}), (TXY{c.X, c.Y - 3000})) << c.Edge;
  }
  // Names compare exactly; an unknown pin is the origin.
  int32_t x = -1, y = -1;
  QChar unit;
  PinEdgePoint(ed, QStringLiteral("a1"), QLatin1Char('B'), x, y, unit);
  EXPECT_EQ((TXY{x, y}), (TXY{0, 0}));
  OffsetOfPinEdge(ed, 7, QLatin1Char('B'), x, y);
  EXPECT_EQ((TXY{x, y}), (TXY{0, 0}));
  EXPECT_EQ(PackageGetPinInfo(ed, QString()).PinID, -1);
  EXPECT_EQ(PackageGetPinInfo(ed, QStringLiteral("2")).PinID, 1);
}

TEST(PackPipeline, OffsetShownInMillimetresOrMils) {
  TPackEditState ed = NewState();
  ed.CurPackage.LeadGroups[0].XOffset = 12700;
  ed.CurPackage.LeadGroups[0].YOffset = -2540;
  struct TCase {
    double Factor;
    const char *Text;
    double After;
  };
  for (const TCase &c :
       {TCase{25.4, "Group Offset: X Y =  500  -100 Mils", 25.4},
        TCase{1000.0, "Group Offset: X Y =  12.7  -2.54 mm", 1000.0},
        TCase{0.0, "Group Offset: X Y =  12.7  -2.54 mm", 1000.0},
        TCase{std::nan(""), "Group Offset: X Y =  12.7  -2.54 mm", 1000.0}}) {
    ed.OffsetUnitFactor = c.Factor;
    EXPECT_EQ(OffsetText(ed), c.Text);
    EXPECT_EQ(ed.OffsetUnitFactor, c.After);
  }
  ed.CurPackage.LeadGroups[0].XOffset = 1000;
  EXPECT_TRUE(OffsetText(ed).startsWith("Group Offset: X Y =  1.0  ")) << OffsetText(ed).toStdString();
  ToggleOffsetUnit(ed);
  EXPECT_EQ(ed.OffsetUnitFactor, 25.4);
  ToggleOffsetUnit(ed);
  EXPECT_EQ(ed.OffsetUnitFactor, 1000.0);
  ed.CurLG = 1;
  EXPECT_EQ(OffsetText(ed), "");
}

TEST(PackPipeline, OriginStacksFollowTheirGroups) {
  TPackEditState ed = NewState();
  int32_t x = -1, y = -1;
  OrigPop(ed, x, y);
  EXPECT_EQ((TXY{x, y}), (TXY{0, 0}));
  EXPECT_FALSE(OrigHasXY(ed));
  for (int32_t lg = 0; lg < 3; ++lg) {
    ed.CurLG = lg;
    OrigPush(ed, 10 * lg, 1);
    OrigPush(ed, 10 * lg, 2);
  }
  EXPECT_EQ(ed.OriginStacks.size(), 3u);
  // Deleting group 3 of five, past the stacks, leaves them.
  OrigDeleteLG(ed, 3);
  EXPECT_EQ(ed.OriginStacks.size(), 3u);
  // Deleting group 1 moves group 2's stack into its place.
  OrigDeleteLG(ed, 1);
  ed.CurLG = 1;
  OrigPop(ed, x, y);
  EXPECT_EQ((TXY{x, y}), (TXY{20, 2}));
  EXPECT_TRUE(OrigHasXY(ed));
  OrigResetLG(ed, 1);
  EXPECT_FALSE(OrigHasXY(ed));
  ed.CurLG = 0;
  OrigPop(ed, x, y);
  EXPECT_EQ((TXY{x, y}), (TXY{0, 2}));
  ed.CurLG = 5;
  OrigResetAll(ed);
  EXPECT_TRUE(ed.OriginStacks.empty());
  EXPECT_EQ(ed.CurLG, 0);
}

TEST(PackViewGrid, DotSpacingAndGridTexts) {
  struct TCase {
    const char *Units, *DotUnits;
    int32_t Dot;
    double Scale;
    int64_t Spacing;
    const char *Label;
  };
  for (const TCase &c : {TCase{"I", "", 0, 0.05, 254, "10 Mil Dots"},
                         TCase{"I", "", 0, 0.02, 1270, "50 Mil Dots"},
                         TCase{"I", "", 0, 0.0005, 25400, "1000 Mil Dots"},
                         TCase{"M", "", 0, 0.05, 200, "0.20 MM Dots"},
                         TCase{"M", "", 0, 0.005, 2000, "2.00 MM Dots"},
                         TCase{"I", "M", 100, 0.0005, 100, "0.10 MM Dots"},
                         TCase{"M", "I", 2540, 0.05, 2540, "100 Mil Dots"},
                         // No user grid at or below zero, nor too dense: the view's own step.
                         TCase{"M", "M", 0, 0.05, 200, "0.20 MM Dots"},
                         TCase{"M", "M", -1, 0.05, 200, "0.20 MM Dots"},
                         TCase{"I", "M", 9, 0.05, 254, "10 Mil Dots"}}) {
    TID_Package p;
    p.Units = QLatin1String(c.Units);
    p.UserGridDotUnits = QLatin1String(c.DotUnits);
    p.UserGridDot = c.Dot;
    const TGridDots dots = GridDotSpacing(p, c.Scale);
    EXPECT_EQ(dots.Spacing, c.Spacing) << c.Label;
    EXPECT_EQ(dots.Label, c.Label);
  }
  TID_Package p;
  p.UserGridUnits = QStringLiteral("M");
  p.UserGridX = 1270;
  p.UserGridY = 635;
  EXPECT_EQ(GridStatusText(p), "Grid: 1.270  0.635 mm");
  p.UserGridUnits = QStringLiteral("I");
  p.UserGridX = 2540;
  p.UserGridY = 1270;
  EXPECT_EQ(GridStatusText(p), "Grid: 100  50 mil");
}

} // namespace
