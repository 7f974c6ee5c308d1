#include "PackEditTestSupport.h"

#include <gtest/gtest.h>

using namespace PackTest;

namespace {

TEST(PackShapes, BuildShapeByKindAndSize) {
  struct TCase {
    const char *Name;
    TID_GraphicType Type;
    int32_t W, H;
    TID_GraphicType Made;
    int32_t Width;
    TID_IntArray List;
  };
  const TCase cases[] = {
      {"circle", TID_GraphicType::SolidCircle, 600, 600, TID_GraphicType::SolidCircle, 600, {}},
      {"tall stroke",
       TID_GraphicType::PolyLine,
       600,
       1000,
       TID_GraphicType::PolyLine,
       600,
       {0, -200, 0, 200}},
      {"wide stroke",
       TID_GraphicType::PolyLine,
       1001,
       401,
       TID_GraphicType::PolyLine,
       401,
       {-300, 0, 300, 0}},
      {"rectangle",
       TID_GraphicType::SolidRect,
       301,
       500,
       TID_GraphicType::SolidRect,
       0,
       {-150, -250, 150, 250}},
      {"rounded",
       TID_GraphicType::SolidRRect,
       200,
       100,
       TID_GraphicType::SolidRRect,
       0,
       {-100, -50, 100, 50}},
  };
  for (const TCase &c : cases) {
    TID_DrawRecord rec;
    rec.X = 7;
    PackageBuildShape(c.Type, c.W, c.H, rec);
    EXPECT_EQ(rec.GraphicType, c.Made) << c.Name;
    EXPECT_EQ(rec.Width, c.Width) << c.Name;
    EXPECT_EQ(rec.XYList, c.List) << c.Name;
    EXPECT_EQ(rec.XYCount, int32_t(c.List.size())) << c.Name;
    EXPECT_EQ(rec.XMax, c.W / 2) << c.Name;
    EXPECT_EQ(rec.X, 7) << c.Name;
  }
  // A negative size keeps the record's own: a 300 x 500 rectangle as a stroke.
  TID_DrawRecord rec;
  PackageBuildShape(TID_GraphicType::SolidRect, 300, 500, rec);
  PackageBuildShape(TID_GraphicType::PolyLine, -1, -1, rec);
  EXPECT_EQ(rec.Width, 300);
  EXPECT_EQ(rec.XYList, TID_IntArray({0, -100, 0, 100}));
}

TEST(PackShapes, PolygonNeedsThreePoints) {
  TID_DrawRecord rec;
  PolygonFromPoints({0, 0, 100, 0}, 4, rec);
  EXPECT_EQ(rec.GraphicType, TID_GraphicType::Polygon);
  EXPECT_EQ(rec.XYCount, 0);
  PolygonFromPoints({0, 0, 100, 0, 100, 200}, 6, rec);
  EXPECT_EQ(rec.XYCount, 6);
  EXPECT_EQ(rec.XMax, 100);
  EXPECT_EQ(rec.YMax, 200);
}

// A two-pin surface-mount part, regenerated once.
TPackEditState TwoPinPart() {
  TPackEditState ed = NewState();
  TLeadGroupRec &g = ed.Group();
  SetGroup(g, ptDiscrete, 2, 1, 2000, 0, 400, 600);
  g.PinShape = psRectangle;
  g.ToeSize = 300;
  g.HeelSize = 100;
  g.SideSize = 50;
  g.AppShape = asAuto;
  g.PasteGasket = 50;
  g.PasteMinApp = 0;
  Regenerate(ed);
  return ed;
}

TEST(PackShapes, LayersKeepOneShapePerLead) {
  TPackEditState ed = TwoPinPart();
  const TID_Package &pkg = ed.CurPackage;
  ASSERT_EQ(pkg.Leads.size(), 2u);
  EXPECT_EQ(pkg.Pins.ShapeCount, 2);
  EXPECT_EQ(pkg.Pads.ShapeCount, 2);
  EXPECT_EQ(pkg.Paste.ShapeCount, 2);
  // Right lead at 1000, toe right: pad 800 x 700, centred 100 further out.
  const TID_DrawRecord &pad = pkg.Pads.Shapes[1];
  EXPECT_EQ(pad.GraphicType, TID_GraphicType::SolidRect);
  EXPECT_EQ(pad.X, 1100);
  EXPECT_EQ(pad.XMax - pad.XMin, 800);
  EXPECT_EQ(pad.YMax - pad.YMin, 700);
  const TID_DrawRecord &paste = pkg.Paste.Shapes[1];
  EXPECT_EQ(paste.GraphicType, TID_GraphicType::SolidRect);
  EXPECT_EQ(paste.X, 1100);
  EXPECT_EQ(paste.XMax - paste.XMin, 700);
  EXPECT_EQ(paste.YMax - paste.YMin, 600);
  EXPECT_EQ(pkg.Pins.Shapes[0].X, -1000);
}

// The groups' pin counts come from a stored package text: a layer is sized
// by the leads there are, never by a count the text merely states.
TEST(PackShapes, LayersAreNotSizedBeyondTheLeads) {
  const struct {
    std::vector<int32_t> pinCounts;
  } cases[] = {{{5000000}}, {{2000000000, 2000000000}}, {{1}}};
  for (const auto &c : cases) {
    TPackEditState ed = TwoPinPart();
    TID_Package &pkg = ed.CurPackage;
    ASSERT_EQ(pkg.Leads.size(), 2u);
    const TLeadGroupRec group = pkg.LeadGroups[0];
    pkg.LeadGroups.clear();
    for (const int32_t pins : c.pinCounts) {
      pkg.LeadGroups.push_back(group);
      pkg.LeadGroups.back().PinCount = pins;
    }
    TID_DrawFileFormat layer;
    PrepareShapeLayer(ed, layer);
    EXPECT_LE(layer.AllocatedCount, 1000); // the first allocation of any drawing
    EXPECT_GE(layer.AllocatedCount, int32_t(pkg.Leads.size()) + 100);
  }
}

TEST(PackShapes, PadLockKeepsTheHandEditedPadUntilItIsGone) {
  TPackEditState ed = TwoPinPart();
  TID_Package &pkg = ed.CurPackage;
  pkg.Leads[0].LockedPAD = true;
  pkg.Leads[0].LockedPADPos = true;
  pkg.Leads[0].PAD_XPos = -3000;
  pkg.Leads[0].ToeSize = 1000; // the lead's own pad values
  Regenerate(ed);
  EXPECT_TRUE(pkg.Leads[0].LockedPAD);
  EXPECT_EQ(pkg.Pads.Shapes[0].X, -3000 - 450); // toe left: shift (heel - toe) / 2
  EXPECT_EQ(pkg.Pads.Shapes[0].XMax - pkg.Pads.Shapes[0].XMin, 1500);

  // The previous pad is gone: both locks go and the pad follows the group again.
  InitDrawFile(pkg.Pads);
  Regenerate(ed);
  EXPECT_FALSE(pkg.Leads[0].LockedPAD);
  EXPECT_FALSE(pkg.Leads[0].LockedPADPos);
  EXPECT_EQ(pkg.Pads.Shapes[0].X, -1000 - 100);
  EXPECT_EQ(pkg.Pads.Shapes[0].XMax - pkg.Pads.Shapes[0].XMin, 800);
}

TEST(PackShapes, SquarePinOneOnlyForThroughHoleLeads) {
  for (bool smt : {false, true}) {
    TPackEditState ed = NewState();
    TLeadGroupRec &g = ed.Group();
    SetGroup(g, ptGW, 4, 2, 2540, 7620, 600, 600);
    g.PinShape = psRound;
    g.LeadSMT = smt;
    g.Plated = true;
    ed.CurPackage.Pin1Square = true;
    Regenerate(ed);
    const TID_Package &pkg = ed.CurPackage;
    ASSERT_EQ(pkg.Leads[0].Name, "1");
    EXPECT_EQ(pkg.Pads.Shapes[0].GraphicType,
              smt ? TID_GraphicType::SolidCircle : TID_GraphicType::SolidRect);
    EXPECT_EQ(pkg.Pads.Shapes[1].GraphicType, TID_GraphicType::SolidCircle);
    if (!smt) {
      // Through-hole: an empty aperture record keeps the indexes aligned.
      EXPECT_EQ(pkg.Paste.ShapeCount, 4);
      EXPECT_EQ(pkg.Paste.Shapes[0].Width, 0);
      EXPECT_GT(pkg.Leads[0].Drill, 0);
    }
  }
}

TEST(PackShapes, ApertureNeverBelowTheMinimumAndNoneForDeletedLeads) {
  TPackEditState ed = TwoPinPart();
  TLeadGroupRec &g = ed.Group();
  g.PasteGasket = 1000; // twice the gasket exceeds the pad
  g.PasteMinApp = 250;
  ed.CurPackage.Leads[1].Deleted = true;
  Regenerate(ed);
  const TID_Package &pkg = ed.CurPackage;
  const TID_DrawRecord &small = pkg.Paste.Shapes[0];
  EXPECT_EQ(small.XMax - small.XMin, 250);
  EXPECT_EQ(small.YMax - small.YMin, 250);
  const TID_DrawRecord &none = pkg.Paste.Shapes[1];
  EXPECT_EQ(none.GraphicType, TID_GraphicType::SolidCircle);
  EXPECT_EQ(none.Width, 0);
}

TEST(PackShapes, HomePlatePointsTowardTheHeel) {
  TPackEditState ed = TwoPinPart();
  ed.Group().AppShape = asHP;
  Regenerate(ed);
  const TID_DrawRecord &left = ed.CurPackage.Paste.Shapes[0]; // toe left
  const TID_DrawRecord &right = ed.CurPackage.Paste.Shapes[1];
  EXPECT_EQ(left.GraphicType, TID_GraphicType::Polygon);
  EXPECT_EQ(left.XYList,
            TID_IntArray({-350, -300, -350, 300, 0, 300, 350, 0, 0, -300, -350, -300}));
  EXPECT_EQ(right.XYList, TID_IntArray({-350, 0, 0, 300, 350, 300, 350, -300, 0, -300, -350, 0}));
}

TEST(PackShapes, RoundPinsAndPolygonPadsFollowThePin) {
  TPackEditState ed = NewState();
  SetGroup(ed.Group(), ptBGA, 1, 1, 1000, 1000, 600, 1000);
  ed.Group().PinShape = psRound;
  ed.Group().AppShape = asAuto;
  Regenerate(ed);
  const TID_DrawRecord &pin = ed.CurPackage.Pins.Shapes[0];
  EXPECT_EQ(pin.GraphicType, TID_GraphicType::PolyLine);
  EXPECT_EQ(pin.XYList, TID_IntArray({0, -200, 0, 200}));

  // A polygon pin keeps its previous shape; its pad repeats it.
  TID_DrawRecord poly;
  PolygonFromPoints({-100, -100, 200, -100, 0, 300}, 6, poly);
  ed.CurPackage.Pins.Shapes[0] = poly;
  ed.CurPackage.Leads[0].PinShape = psPolygon;
  ed.CurPackage.Leads[0].LockedSize = true;
  Regenerate(ed);
  EXPECT_EQ(ed.CurPackage.Pins.Shapes[0].XYList, poly.XYList);
  EXPECT_EQ(ed.CurPackage.Pads.Shapes[0].GraphicType, TID_GraphicType::Polygon);
  EXPECT_EQ(ed.CurPackage.Pads.Shapes[0].XYList, poly.XYList);
  EXPECT_EQ(ed.CurPackage.Paste.Shapes[0].XYList, poly.XYList);

  // Without a previous shape the lead keeps an empty, hidden slot.
  InitDrawFile(ed.CurPackage.Pins);
  Regenerate(ed);
  EXPECT_EQ(ed.CurPackage.Pins.ShapeCount, 1);
  EXPECT_TRUE(ed.CurPackage.Pins.Shapes[0].Deleted);
}

} // namespace
