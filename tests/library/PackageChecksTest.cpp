// What keeps a package off a board, as the editor and the decal writers
// both check it: pads that touch, sizes of the wrong sense.
#include "PackageChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A pad of the given kind at (x, y): a rectangle w x h, a round pad of
// diameter w, or an oblong (stroke) pad w long along X and h wide.
enum class TKind { Rect, Round, Oblong };

struct TPad {
  const char *Name;
  TKind Kind;
  int32_t X, Y, W, H;
  bool Smt = true;
  bool Top = true;
};

TID_Package PackageOf(std::initializer_list<TPad> pads) {
  TID_Package p;
  InitPackage(p);
  InitDrawFile(p.Pads);
  for (const TPad &d : pads) {
    TLeadRec l;
    l.Name = QString::fromLatin1(d.Name);
    l.LeadSMT = d.Smt;
    l.OnTop = d.Top;
    l.XPosition = d.X;
    l.YPosition = d.Y;
    // A through-hole pad's hole: half its narrow side.
    if (!d.Smt)
      l.Drill = (d.H > 0 ? std::min(d.W, d.H) : d.W) / 2;
    l.ShapeID = int32_t(p.Leads.size());
    p.Leads.push_back(l);
    TID_DrawRecord s;
    s.X = d.X;
    s.Y = d.Y;
    switch (d.Kind) {
    case TKind::Rect:
      s.GraphicType = TID_GraphicType::SolidRect;
      s.XYList = {-d.W / 2, -d.H / 2, d.W / 2, d.H / 2};
      s.XYCount = 4;
      break;
    case TKind::Round:
      s.GraphicType = TID_GraphicType::SolidCircle;
      s.Width = d.W;
      break;
    case TKind::Oblong:
      s.GraphicType = TID_GraphicType::PolyLine;
      s.Width = d.H;
      s.XYList = {-(d.W - d.H) / 2, 0, (d.W - d.H) / 2, 0};
      s.XYCount = 4;
      break;
    }
    CalcShapeExtent(s);
    AddShape(p.Pads, s);
  }
  CalcFileExtent(p.Pads);
  // A courtyard round all of it, as the editor computes one.
  p.CourtXMin = p.Pads.XMin - 250;
  p.CourtXMax = p.Pads.XMax + 250;
  p.CourtYMin = p.Pads.YMin - 250;
  p.CourtYMax = p.Pads.YMax + 250;
  return p;
}

TEST(PackageChecks, PadsThatTouchOrOverlapOnOneSideAreNamed) {
  const struct {
    const char *Case;
    TID_Package Package;
    QString Said;
  } cases[] = {
      {"apart", PackageOf({{"1", TKind::Rect, 0, 0, 600, 1500}, {"2", TKind::Rect, 650, 0, 600, 1500}}),
       ""},
      {"an edge shared",
       PackageOf({{"1", TKind::Rect, 0, 0, 600, 1500}, {"2", TKind::Rect, 600, 0, 600, 1500}}),
       "The pads of pins 1 and 2 touch or overlap"},
      {"over each other",
       PackageOf({{"A", TKind::Rect, 0, 0, 600, 1500},
                  {"B", TKind::Rect, 5000, 0, 600, 600},
                  {"C", TKind::Rect, 300, 700, 600, 600}}),
       "The pads of pins A and C touch or overlap"},
      {"top and bottom", PackageOf({{"1", TKind::Rect, 0, 0, 600, 600},
                                    {"2", TKind::Rect, 0, 0, 600, 600, true, false}}),
       ""},
      {"through-hole over a bottom pad",
       PackageOf({{"1", TKind::Round, 0, 0, 1700, 0, false},
                  {"2", TKind::Rect, 1000, 0, 600, 600, true, false}}),
       "The pads of pins 1 and 2 touch or overlap"},
      // Round pads whose boxes meet at a corner stand clear of each other.
      {"round pads corner to corner",
       PackageOf({{"1", TKind::Round, 0, 0, 1000, 0}, {"2", TKind::Round, 900, 900, 1000, 0}}), ""},
      {"round pads too close",
       PackageOf({{"1", TKind::Round, 0, 0, 1000, 0}, {"2", TKind::Round, 700, 700, 1000, 0}}),
       "The pads of pins 1 and 2 touch or overlap"},
      {"oblong ends", PackageOf({{"1", TKind::Oblong, 0, 0, 2000, 1000}, {"2", TKind::Oblong, 2010, 0, 2000, 1000}}),
       ""},
      {"oblong ends meeting",
       PackageOf({{"1", TKind::Oblong, 0, 0, 2000, 1000}, {"2", TKind::Oblong, 1990, 0, 2000, 1000}}),
       "The pads of pins 1 and 2 touch or overlap"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Case);
    EXPECT_EQ(OverlappingPadsText(c.Package), c.Said);
    EXPECT_EQ(UnbuildablePackageText(c.Package), c.Said);
  }
}

TEST(PackageChecks, ARowOfPadsOnTooFineAPitchNamesTheFirstPairs) {
  TID_Package p = PackageOf({{"1", TKind::Rect, 0, 0, 600, 1500},
                             {"2", TKind::Rect, 500, 0, 600, 1500},
                             {"3", TKind::Rect, 1000, 0, 600, 1500},
                             {"4", TKind::Rect, 1500, 0, 600, 1500},
                             {"5", TKind::Rect, 2000, 0, 600, 1500},
                             {"6", TKind::Rect, 2500, 0, 600, 1500},
                             {"7", TKind::Rect, 3000, 0, 600, 1500}});
  EXPECT_EQ(OverlappingPadsText(p),
            "The pads of pins 1 and 2, 2 and 3, 3 and 4, 4 and 5, 5 and 6, … touch or overlap");
  // A deleted pin has no pad on the board.
  for (int i : {1, 3, 5})
    p.Leads[size_t(i)].Deleted = true;
  EXPECT_EQ(OverlappingPadsText(p), "");
}

// Every size is checked by its sense as well as its magnitude: a courtyard
// turned inside out, a negative minimum, a body of no size about the origin.
TEST(PackageChecks, ASizeOfTheWrongSenseIsNamed) {
  const TID_Package sound = PackageOf({{"1", TKind::Rect, 0, 0, 600, 1500}});
  ASSERT_EQ(SizeFaultText(sound), "");
  const struct {
    const char *Said;
    void (*Change)(TID_Package &);
  } cases[] = {
      {"Courtyard has no size",
       [](TID_Package &p) { std::swap(p.CourtXMin, p.CourtXMax); }},
      {"Courtyard has no size", [](TID_Package &p) { p.CourtYMax = p.CourtYMin - 1; }},
      {"Courtyard is larger than 500 mm", [](TID_Package &p) { p.CourtXMax = p.CourtXMin + 500'001; }},
      {"Paste Minimum Size is below 0",
       [](TID_Package &p) { p.LeadGroups[0].PasteMinApp = -254'000; }},
      {"Paste Minimum Space is below 0",
       [](TID_Package &p) { p.LeadGroups[0].PasteMinSpace = -1; }},
      {"Large Center Pin Width is below 0", [](TID_Package &p) { p.CenterWidth = -254'000; }},
      {"Toe is larger than 500 mm", [](TID_Package &p) { p.LeadGroups[0].ToeSize = -500'001; }},
      {"OutLine Width about the Origin leaves the body no size",
       [](TID_Package &p) {
         p.ShowOutline = true;
         p.OLWidthAlign = laOrigin;
         p.OLWidth = -254'000;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Said);
    TID_Package p = sound;
    c.Change(p);
    EXPECT_EQ(SizeFaultText(p), c.Said);
    EXPECT_EQ(UnbuildablePackageText(p), c.Said);
  }
  // Below zero where it means something: the outline inside the pins' edges
  // (not about the origin), a gasket that grows the paste, a toe that takes away.
  TID_Package p = sound;
  p.ShowOutline = true;
  p.OLWidthAlign = laOutside;
  p.OLWidth = -1000;
  p.LeadGroups[0].PasteGasket = -100;
  p.LeadGroups[0].HeelSize = -50;
  EXPECT_EQ(SizeFaultText(p), "");
  // A locked outline is not built from the values.
  p.OLWidthAlign = laOrigin;
  p.OutlineLock = true;
  EXPECT_EQ(SizeFaultText(p), "");
}

// A through-hole lead's own hole: a drill or ring below 0, a drill of no
// size, a hole that runs out of its pad or leaves no copper round it, each
// naming the pin; a plated mounting hole may fill its pad.
TEST(PackageChecks, AHoleNotInsideItsPadWithCopperRoundItIsNamed) {
  TID_Package sound = PackageOf({{"1", TKind::Round, 0, 0, 1700, 0, false},
                                 {"2", TKind::Rect, 2540, 0, 1700, 1700, false}});
  for (TLeadRec &l : sound.Leads) {
    l.Drill = 1000;
    l.AnnularRing = 350;
  }
  ASSERT_EQ(UnbuildablePackageText(sound), "");
  const struct {
    const char *Said;
    void (*Change)(TID_Package &);
  } cases[] = {
      {"Drill of pin 2 is below 0", [](TID_Package &p) { p.Leads[1].Drill = -200; }},
      {"Annular Ring of pin 1 is below 0", [](TID_Package &p) { p.Leads[0].AnnularRing = -300; }},
      {"Drill of pin 1 has no size", [](TID_Package &p) { p.Leads[0].Drill = 0; }},
      {"Hole of pin 1 does not lie inside its pad with copper round it",
       [](TID_Package &p) { p.Leads[0].Drill = 2000; }},
      {"Hole of pin 1 does not lie inside its pad with copper round it",
       [](TID_Package &p) { p.Leads[0].Drill = 1700; }},
      {"Hole of pin 2 does not lie inside its pad with copper round it",
       [](TID_Package &p) { p.Leads[1].Drill = 1700; }},
      {"Hole of pin 2 does not lie inside its pad with copper round it",
       [](TID_Package &p) { p.Leads[1].XPosition = 3540; }},
      {"Hole of pin 1 does not lie inside its pad with copper round it",
       [](TID_Package &p) { p.Leads[0].YPosition = 400; }},
      // A slot is checked as a slot: its drill fits, its length does not.
      {"Hole of pin 2 does not lie inside its pad with copper round it",
       [](TID_Package &p) {
         TLeadRec &l = p.Leads[1];
         l.Slot = true;
         l.Drill = 500;
         l.XSize = 1400;
         l.YSize = 300;
       }},
      {"Hole of pin 2 does not lie inside its pad with copper round it",
       [](TID_Package &p) {
         TLeadRec &l = p.Leads[1];
         l.Slot = true;
         l.Drill = 500;
         l.XSize = 300;
         l.YSize = 1400;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Said);
    TID_Package p = sound;
    c.Change(p);
    EXPECT_EQ(SizeFaultText(p), c.Said);
    EXPECT_EQ(UnbuildablePackageText(p), c.Said);
  }
  TID_Package p = sound;
  // A slot that runs inside its pad, either way.
  for (const bool alongX : {true, false}) {
    p = sound;
    TLeadRec &l = p.Leads[1];
    l.Slot = true;
    l.Drill = 500;
    l.XSize = alongX ? 1000 : 300;
    l.YSize = alongX ? 300 : 1000;
    EXPECT_EQ(UnbuildablePackageText(p), "") << alongX;
  }
  p = sound;
  p.Leads[0].LType = ltMount;
  p.Leads[0].Drill = 1700;
  EXPECT_EQ(UnbuildablePackageText(p), "");
  p.Leads[0].Plated = false;
  p.Leads[0].Drill = 3000;
  EXPECT_EQ(UnbuildablePackageText(p), "");
  // A surface lead has no hole to check.
  p = sound;
  p.Leads[0].LeadSMT = true;
  p.Leads[0].Drill = -5;
  EXPECT_EQ(UnbuildablePackageText(p), "");
}

// Paste openings on one side that touch or overlap are named as pads are.
TEST(PackageChecks, PasteOpeningsThatRunTogetherAreNamed) {
  TID_Package p = PackageOf({{"1", TKind::Rect, 0, 0, 300, 800},
                             {"2", TKind::Rect, 500, 0, 300, 800},
                             {"3", TKind::Rect, 0, 2000, 300, 800, true, false}});
  const auto paste = [&](int32_t side) {
    InitDrawFile(p.Paste);
    for (int32_t i = 0; i < p.Pads.UsedShapes(); ++i) {
      TID_DrawRecord s = p.Pads.Shapes[size_t(i)];
      s.XYList = {-side / 2, -side / 2, side / 2, side / 2};
      CalcShapeExtent(s);
      AddShape(p.Paste, s);
    }
  };
  paste(250);
  EXPECT_EQ(UnbuildablePackageText(p), "");
  paste(500);
  EXPECT_EQ(OverlappingPasteText(p), "The paste openings of pins 1 and 2 touch or overlap");
  EXPECT_EQ(UnbuildablePackageText(p), "The paste openings of pins 1 and 2 touch or overlap");
  // A pin that asks for no paste has no opening.
  p.Leads[1].AppShape = asNone;
  EXPECT_EQ(OverlappingPasteText(p), "");
}

// A rounded rectangle is judged by its shape, not its box: two openings
// whose boxes meet only at their rounded corners stand apart, and a hole in
// a box's corner that the rounding leaves bare is outside its pad.
TEST(PackageChecks, RoundedRectanglesAreJudgedByTheirShape) {
  TID_Package p;
  InitPackage(p);
  InitDrawFile(p.Pads);
  InitDrawFile(p.Paste);
  for (int i = 0; i < 2; ++i) {
    TLeadRec l;
    l.Name = QString::number(i + 1);
    l.LeadSMT = true;
    l.ShapeID = i;
    l.XPosition = l.YPosition = 1000 * i;
    p.Leads.push_back(l);
    AddSolidRect(p.Pads, 1000 * i, 1000 * i, -400, -400, 400, 400);
    // Boxes of 1000 x 1000 touching at one corner point.
    AddSolidRoundRect(p.Paste, 1000 * i, 1000 * i, -500, -500, 500, 500);
  }
  EXPECT_EQ(OverlappingPasteText(p), "");
  InitDrawFile(p.Paste);
  for (int i = 0; i < 2; ++i)
    AddSolidRect(p.Paste, 1000 * i, 1000 * i, -500, -500, 500, 500);
  EXPECT_EQ(OverlappingPasteText(p), "The paste openings of pins 1 and 2 touch or overlap");
  // Two triangles whose boxes overlap but whose edges stand apart; turned
  // to face each other they meet.
  for (const bool facing : {false, true}) {
    InitDrawFile(p.Paste);
    AddPolygon(p.Paste, 0, 0, 0, {{-500, -500}, {500, -500}, {-500, 500}});
    if (facing)
      AddPolygon(p.Paste, 0, 1000, 1000, {{-1100, -1100}, {500, -500}, {-500, 500}});
    else
      AddPolygon(p.Paste, 0, 1000, 1000, {{500, 500}, {-500, 500}, {500, -500}});
    EXPECT_EQ(OverlappingPasteText(p),
              facing ? "The paste openings of pins 1 and 2 touch or overlap" : "")
        << facing;
  }

  // A through-hole pin with a rounded pad 2000 square (corners of 500): a
  // hole of 200 at (800, 800) is inside the box, outside the rounding.
  TID_Package t;
  InitPackage(t);
  InitDrawFile(t.Pads);
  TLeadRec l;
  l.Name = "1";
  l.LeadSMT = false;
  l.ShapeID = 0;
  l.Drill = 200;
  l.XPosition = l.YPosition = 800;
  t.Leads.push_back(l);
  AddSolidRoundRect(t.Pads, 0, 0, -1000, -1000, 1000, 1000);
  EXPECT_EQ(SizeFaultText(t), "Hole of pin 1 does not lie inside its pad with copper round it");
  t.Leads[0].XPosition = t.Leads[0].YPosition = 600;
  EXPECT_EQ(SizeFaultText(t), "");
  // A triangular pad: a hole in its box's bare corner is outside it.
  InitDrawFile(t.Pads);
  AddPolygon(t.Pads, 0, 0, 0, {{-1000, -1000}, {1000, -1000}, {-1000, 1000}});
  t.Leads[0].XPosition = t.Leads[0].YPosition = -500;
  EXPECT_EQ(SizeFaultText(t), "");
  t.Leads[0].XPosition = t.Leads[0].YPosition = 500;
  EXPECT_EQ(SizeFaultText(t), "Hole of pin 1 does not lie inside its pad with copper round it");
}

} // namespace
