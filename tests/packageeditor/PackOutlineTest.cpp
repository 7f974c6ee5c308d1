/*
 * Tests the body outline, pin-1 marks and courtyard that RegeneratePackage derives from an editor
 * state. Each test builds a state with NewState, GullWing or SetGroup, sets package and form
 * fields first, and then regenerates. It reads the result back as absolute outline points through
 * PointsOf, or as the CourtXMin/CourtXMax/CourtYMin/CourtYMax fields and the form's courtyard
 * labels. Some courtyard tests clear the outline after regenerating and add shapes by hand before
 * calling CalcCourtyard, so the courtyard sees only those shapes.
 */
#include "PackEditTestSupport.h"

#include <gtest/gtest.h>

using namespace PackTest;

namespace {

// XYList holds x, y pairs relative to the shape's origin; each pair is shifted by X and Y, and an
// unpaired last value is skipped by the i + 1 bound.
TPointArray PointsOf(const TID_DrawRecord &s) {
  TPointArray points;
  for (size_t i = 0; i + 1 < s.XYList.size(); i += 2)
    points.push_back({s.X + s.XYList[i], s.Y + s.XYList[i + 1]});
  return points;
}

// Eight gull-wing pins, 400 x 800 at x = ±600, ±1800 and y = ±2000.
TPackEditState GullWing() {
  TPackEditState ed = NewState();
  // Two rows of four at pitch 1200 put the pin centres at x = ±600, ±1800; a row pitch of 4000
  // puts them at y = ±2000.
  SetGroup(ed.Group(), ptGW, 8, 2, 1200, 4000, 400, 800);
  TID_Package &pkg = ed.CurPackage;
  pkg.LineWidth = 100;
  pkg.P1DotDia = 300;
  pkg.OLWidth = 0;
  pkg.OLHeight = 0;
  // Width to the pins' outside edges gives 1800 + 200 = 2000; height to their inside edges gives
  // 2000 - 400 = 1600, the box that GullWingBodyNotchAndDot expects.
  pkg.OLWidthAlign = laOutside;
  pkg.OLHeightAlign = laInside;
  ed.Form.OLShowBox = true;
  return ed;
}

TEST(PackOutline, NoOutlineWithoutTheShowBox) {
  TPackEditState ed = GullWing();
  ed.Form.OLShowBox = false;
  RegeneratePackage(ed);
  EXPECT_EQ(ed.CurPackage.Outline.ShapeCount, 0);
}

TEST(PackOutline, GullWingBodyNotchAndDot) {
  TPackEditState ed = GullWing();
  ed.Form.P1Notch = true;
  ed.Form.P1DotNone = false;
  ed.Form.P1DotCenter = true;
  RegeneratePackage(ed);
  const TID_DrawFileFormat &outline = ed.CurPackage.Outline;
  // The three shapes are the box, the notch and the dot, in that order.
  ASSERT_EQ(outline.ShapeCount, 3);
  // Outside edges in X, inside edges in Y.
  EXPECT_EQ(
      PointsOf(outline.Shapes[0]),
      TPointArray({{-2000, -1600}, {-2000, 1600}, {2000, 1600}, {2000, -1600}, {-2000, -1600}}));
  // The notch reaches a third of the 3200 body height inward, truncated to 1066 by integer
  // division.
  const int32_t n = 3200 / 3;
  EXPECT_EQ(
      PointsOf(outline.Shapes[1]),
      TPointArray(
          {{-2000, -1600 + n}, {-2000 + n, -1600 + n}, {-2000 + n, 1600 - n}, {-2000, 1600 - n}}));
  // Left of pin 1 (bottom left, toe bottom): half its width, the diameter and 100.
  const TID_DrawRecord &dot = outline.Shapes[2];
  EXPECT_EQ(dot.GraphicType, TID_GraphicType::ArcPoints);
  EXPECT_EQ(dot.X, -1800 - 200 - 300 - 100);
  EXPECT_EQ(dot.Y, -2000);
  // Each pair, 150 and 0, is half the 300 diameter.
  EXPECT_EQ(dot.XYList, TID_IntArray({150, 0, 150, 0}));
}

TEST(PackOutline, NotchAndDotStandAtPinOneForEveryNumbering) {
  // Pin 1 of the eight pins, and whether it starts the rows at the right.
  const struct {
    TPinNumOrder Order;
    TPinColOrder Columns;
    int32_t X, Y;
    bool Right;
  } cases[] = {
      {pnoLtoR, pcoTtoB, -1800, 2000, false}, {pnoLtoR, pcoBtoT, -1800, -2000, false},
      {pnoCCW, pcoTtoB, 1800, 2000, true},    {pnoCCW, pcoBtoT, -1800, -2000, false},
      {pnoRtoL, pcoTtoB, 1800, 2000, true},   {pnoRtoL, pcoBtoT, 1800, -2000, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.Order << " columns " << c.Columns);
    // Every case starts from a fresh GullWing, so no setting carries over from the case before.
    TPackEditState ed = GullWing();
    ed.Group().PinNumOrder = c.Order;
    ed.Group().PinColOrder = c.Columns;
    ed.Form.P1Notch = true;
    ed.Form.P1DotNone = false;
    ed.Form.P1DotCenter = true;
    RegeneratePackage(ed);
    int32_t pin1 = -1;
    // FindPin1Lead returns the lead index through pin1; without one the case stops here before the
    // index is used.
    ASSERT_TRUE(FindPin1Lead(ed.CurPackage, pin1));
    EXPECT_EQ(ed.CurPackage.Leads[size_t(pin1)].XPosition, c.X);
    EXPECT_EQ(ed.CurPackage.Leads[size_t(pin1)].YPosition, c.Y);

    const TID_DrawFileFormat &outline = ed.CurPackage.Outline;
    ASSERT_EQ(outline.ShapeCount, 3);
    // The notch opens at the body's end on pin 1's side.
    const int32_t n = 3200 / 3, end = c.Right ? 2000 : -2000, in = c.Right ? 2000 - n : -2000 + n;
    EXPECT_EQ(PointsOf(outline.Shapes[1]),
              TPointArray({{end, -1600 + n}, {in, -1600 + n}, {in, 1600 - n}, {end, 1600 - n}}));
    // The dot beside pin 1, outside the row.
    const int32_t out = 200 + 300 + 100;
    // The dot moves away from the body along x, so its offset sign follows the side pin 1 is on.
    EXPECT_EQ(outline.Shapes[2].X, c.Right ? c.X + out : c.X - out);
    EXPECT_EQ(outline.Shapes[2].Y, c.Y);
  }
}

TEST(PackOutline, NoNotchOnALowOrNarrowBody) {
  struct TCase {
    int32_t LineWidth, OLWidth;
    bool Notch;
  };
  // Height 3200: five line widths of 640 exceed it; a width of 1500 is below half of it.
  for (const TCase &c : {TCase{640, 0, true}, TCase{641, 0, false}, TCase{100, -1250, false}}) {
    TPackEditState ed = GullWing();
    ed.Form.P1Notch = true;
    ed.CurPackage.LineWidth = c.LineWidth;
    ed.CurPackage.OLWidth = c.OLWidth;
    RegeneratePackage(ed);
    // One shape is the box alone; two is the box with its notch.
    EXPECT_EQ(ed.CurPackage.Outline.ShapeCount, c.Notch ? 2 : 1) << c.LineWidth << " " << c.OLWidth;
  }
}

TEST(PackOutline, OriginAlignmentPutsTheEdgesAtOneMicrometre) {
  TPackEditState ed = GullWing();
  ed.CurPackage.OLWidthAlign = laOrigin;
  RegeneratePackage(ed);
  const TPointArray p = PointsOf(ed.CurPackage.Outline.Shapes[0]);
  // With OLWidth 0 both vertical edges land on the same x, one micrometre right of the origin.
  EXPECT_EQ(p[0].X, 1);
  EXPECT_EQ(p[2].X, 1);
}

TEST(PackOutline, AlignmentToPinCentres) {
  TPackEditState ed = GullWing();
  ed.CurPackage.OLWidthAlign = laCenter;
  ed.CurPackage.OLHeightAlign = laCenter;
  ed.CurPackage.OLWidth = 100;
  RegeneratePackage(ed);
  // Pin centres are at x = ±1800 and y = ±2000; OLWidth 100 widens the box to -1900 in x, and the
  // height stays on the centre line at -2000.
  EXPECT_EQ(PointsOf(ed.CurPackage.Outline.Shapes[0])[0], (TPoint{-1900, -2000}));
}

TEST(PackOutline, BgaChamferFollowsTheNumbering) {
  struct TCase {
    TPinNumOrder Order;
    TPinColOrder Columns;
    TPoint Corner; // a point only this corner's cut has
  };
  const TCase cases[] = {{pnoLtoR, pcoTtoB, {-750, -250}},
                         {pnoCCW, pcoBtoT, {-750, 250}},
                         {pnoRtoL, pcoTtoB, {-250, 750}},
                         {pnoRtoL, pcoBtoT, {-250, -750}}};
  for (const TCase &c : cases) {
    TPackEditState ed = NewState();
    // A 2 x 2 grid at pitch 1000 puts the balls at ±500; with 500 balls the outside edges are at
    // ±750.
    SetGroup(ed.Group(), ptBGA, 4, 2, 1000, 1000, 500, 500);
    ed.Group().PinNumOrder = c.Order;
    ed.Group().PinColOrder = c.Columns;
    ed.CurPackage.OLWidthAlign = laOutside;
    ed.CurPackage.OLHeightAlign = laOutside;
    ed.CurPackage.OLWidth = 0;
    ed.CurPackage.OLHeight = 0;
    ed.Form.OLShowBox = true;
    RegeneratePackage(ed);
    const TPointArray p = PointsOf(ed.CurPackage.Outline.Shapes[0]);
    // Six points: four corners, one of them cut into two, and a repeated first point that closes
    // the path.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p.front(), p.back());
    // For instance, (-750, -250) lies 500 above the lower-left corner, a point only a cut there
    // creates.
    const bool found = std::find(p.begin(), p.end(), c.Corner) != p.end();
    EXPECT_TRUE(found) << c.Order << " " << c.Columns;
  }
}

TEST(PackOutline, QuadCornerLineAndDotBesidePinOne) {
  TPackEditState ed = NewState();
  SetGroup(ed.Group(), ptQuad, 16, 4, 500, 3000, 300, 800);
  ed.CurPackage.OLWidthAlign = laInside;
  ed.CurPackage.OLHeightAlign = laInside;
  ed.CurPackage.OLWidth = 0;
  ed.CurPackage.OLHeight = 0;
  ed.CurPackage.LineWidth = 100;
  ed.CurPackage.P1DotDia = 200;
  ed.Form.OLShowBox = true;
  ed.Form.Pin1PosCBtn = true;
  ed.Form.P1DotNone = true; // a quad draws its dot anyway
  RegeneratePackage(ed);
  const TID_DrawFileFormat &outline = ed.CurPackage.Outline;
  ASSERT_EQ(outline.ShapeCount, 3);
  const TPointArray corner = PointsOf(outline.Shapes[1]);
  const TPointArray box = PointsOf(outline.Shapes[0]);
  // The corner line cuts 600 along both edges from the box's first point.
  EXPECT_EQ(corner, TPointArray({{box[0].X, box[0].Y + 600}, {box[0].X + 600, box[0].Y}}));
  const TID_DrawRecord &dot = outline.Shapes[2]; // under pin 1 at (-750, -1500)
  EXPECT_EQ(dot.X, -750);
  // Below pin 1 by half its 800 length, the 200 diameter and 100.
  EXPECT_EQ(dot.Y, -1500 - 400 - 200 - 100);
}

// A small quad with a large quad's negative extension: the body keeps the
// pins' inner edges, and the chamfer stays at its bottom left by pin 1.
TEST(PackOutline, ASmallQuadIsNotTurnedInsideOut) {
  TPackEditState ed = NewState();
  SetGroup(ed.Group(), ptQuad, 16, 4, 500, 2600, 250, 400);
  ed.CurPackage.OLWidthAlign = laInside;
  ed.CurPackage.OLHeightAlign = laInside;
  ed.CurPackage.OLWidth = -1270;
  ed.CurPackage.OLHeight = -1270;
  ed.CurPackage.LineWidth = 100;
  ed.CurPackage.P1DotDia = 200;
  ed.Form.OLShowBox = true;
  ed.Form.Pin1PosCBtn = true;
  RegeneratePackage(ed);
  const TID_DrawFileFormat &outline = ed.CurPackage.Outline;
  ASSERT_GE(outline.ShapeCount, 2);
  const TPointArray box = PointsOf(outline.Shapes[0]);
  ASSERT_EQ(box.size(), 5u);
  // (xmin, ymin) (xmin, ymax) (xmax, ymax) (xmax, ymin): lower left first.
  EXPECT_LT(box[0].X, box[2].X);
  EXPECT_LT(box[0].Y, box[2].Y);
  const TPointArray corner = PointsOf(outline.Shapes[1]);
  ASSERT_EQ(corner.size(), 2u);
  EXPECT_EQ(corner[0].X, box[0].X);
  EXPECT_GT(corner[0].Y, box[0].Y);
  EXPECT_EQ(corner[1].Y, box[0].Y);
  // Pin 1 lies nearer that corner than any other.
  const TLeadRec &pin1 = ed.CurPackage.Leads[0];
  ASSERT_EQ(pin1.Name, "1");
  EXPECT_LT(pin1.XPosition, 0);
  EXPECT_LT(pin1.YPosition, 0);
}

TEST(PackOutline, RoundBodiesAroundTheBodyCentre) {
  struct TCase {
    int32_t Pitch, RowPitch;
    int Shapes;
  };
  // Pitch along X: a wide body (two arcs, two lines); along Y: a tall one; a square: a circle.
  for (const TCase &c : {TCase{3000, 0, 4}, TCase{0, 3000, 4}}) {
    TPackEditState ed = NewState();
    // A row pitch selects the tall case, which SetGroup builds as two rows of one pin.
    const bool tall = c.RowPitch > 0;
    SetGroup(ed.Group(), ptDiscrete, 2, tall ? 2 : 1, c.Pitch, c.RowPitch, 600, 600);
    ed.CurPackage.OLWidth = 0;
    ed.CurPackage.OLHeight = 0;
    ed.Form.OLShowBox = true;
    ed.Form.BodyShapeRect = false;
    RegeneratePackage(ed);
    const TID_DrawFileFormat &outline = ed.CurPackage.Outline;
    ASSERT_EQ(outline.ShapeCount, c.Shapes);
    EXPECT_EQ(outline.Shapes[0].GraphicType, TID_GraphicType::ArcPoints);
    // The end arcs reach the ends of the pins.
    EXPECT_EQ(tall ? outline.YMax : -outline.XMin, 1800);
  }

  // A square body away from the origin is a circle about its own centre.
  TPackEditState ed = NewState();
  // Clearing the outline makes the circle shape 0.
  InitDrawFile(ed.CurPackage.Outline);
  // The box spans 1000 to 3000 in x and 2000 to 4000 in y, so its centre is (2000, 3000) and its
  // radius 1000.
  AddRoundBody(ed, TBodyBox{1000, 2000, 3000, 4000});
  const TID_DrawRecord &circle = ed.CurPackage.Outline.Shapes[0];
  EXPECT_EQ(circle.X, 2000);
  EXPECT_EQ(circle.Y, 3000);
  EXPECT_EQ(circle.XYList, TID_IntArray({1000, 0, 1000, 0}));
}

TEST(PackOutline, PinsOnTheAxisUseThePinLayerExtent) {
  TPackEditState ed = NewState();
  SetGroup(ed.Group(), ptDiscrete, 2, 1, 2000, 0, 400, 600);
  ed.CurPackage.OLWidthAlign = laCenter; // no reference pins: no half size to move by
  ed.CurPackage.OLHeightAlign = laCenter;
  ed.CurPackage.OLWidth = 0;
  ed.CurPackage.OLHeight = 0;
  ed.Form.OLShowBox = true;
  RegeneratePackage(ed);
  // The pins at x = ±1000 are 400 wide and 600 tall, so the box starts at their outer edge, x =
  // -1200, and at y = -300.
  EXPECT_EQ(PointsOf(ed.CurPackage.Outline.Shapes[0])[0], (TPoint{-1200, -300}));
}

TEST(PackOutline, CourtyardAroundPinsAndOptionallyTheOutline) {
  TPackEditState ed = GullWing();
  TID_Package &pkg = ed.CurPackage;
  pkg.CourtX = 250;
  pkg.CourtY = 500;
  RegeneratePackage(ed);
  // The pins span ±2000 in x, and in y they reach 2000 + 400; each side then gains CourtX or
  // CourtY.
  EXPECT_EQ(pkg.CourtXMin, -2000 - 250);
  EXPECT_EQ(pkg.CourtXMax, 2000 + 250);
  EXPECT_EQ(pkg.CourtYMin, -2400 - 500);
  EXPECT_EQ(pkg.CourtYMax, 2400 + 500);
  // Labels give the full span in millimetres: 4500 µm gives 4.5 mm and 5800 µm gives 5.8 mm.
  EXPECT_EQ(ed.Form.CourtyardXLab, "4.5 mm");
  EXPECT_EQ(ed.Form.CourtyardYLab, "5.8 mm");

  // A wider body counts once the outline is included.
  pkg.CourtIncludeOutline = true;
  pkg.OLWidth = 1000;
  RegeneratePackage(ed);
  // OLWidth 1000 moves the outside-aligned body edge to 3000, half the 100 line width adds 50, and
  // the spacing adds 250.
  EXPECT_EQ(pkg.CourtXMax, 3000 + 50 + 250);
}

TEST(PackOutline, CourtyardIgnoresThePinOneDotButNotARoundBody) {
  struct TCase {
    int32_t Diameter;
    bool Counts;
  };
  for (const TCase &c : {TCase{1270, false}, TCase{1300, true}}) {
    TPackEditState ed = NewState();
    TID_Package &pkg = ed.CurPackage;
    // A single 200 ball ends at x = 100, the extent expected when the arc is not counted.
    SetGroup(ed.Group(), ptBGA, 1, 1, 0, 0, 200, 200);
    pkg.CourtIncludeOutline = true;
    pkg.CourtX = 0;
    pkg.CourtY = 0;
    RegeneratePackage(ed);
    // The outline is cleared after regenerating, so CalcCourtyard sees only the added arc, centred
    // at x = 5000.
    InitDrawFile(pkg.Outline);
    AddArc(pkg.Outline, 0, 5000, 0, c.Diameter / 2, 0, c.Diameter / 2, 0);
    CalcCourtyard(ed);
    // The 1270 arc is passed over like a pin-1 dot; the 1300 arc counts and reaches 5000 + 650.
    EXPECT_EQ(pkg.CourtXMax, c.Counts ? 5000 + c.Diameter / 2 : 100) << c.Diameter;
  }
}

TEST(PackOutline, CourtyardOfAnEmptyPackageIsTheSpacingAroundTheOrigin) {
  TPackEditState ed = NewState();
  ed.CurPackage.CourtX = 1600;
  ed.CurPackage.CourtY = 300;
  // With no leads the courtyard is just the spacing around the origin: 1600 either side gives 3.2
  // mm, 300 either side gives 0.6 mm.
  CalcCourtyard(ed);
  EXPECT_EQ(ed.CurPackage.CourtXMin, -1600);
  EXPECT_EQ(ed.Form.CourtyardXLab, "3.2 mm");
  EXPECT_EQ(ed.Form.CourtyardYLab, "0.6 mm");
}

} // namespace

namespace {

// One land-pattern style to regenerate; Pins, Rows, Pitch, RowPitch, XSize and YSize go to
// SetGroup unchanged.
struct TCourtCase {
  const char *Name;
  TLeadArrayStype Shape;
  int32_t Pins, Rows, Pitch, RowPitch, XSize, YSize;
  bool SMT;
  int32_t PasteMinApp; // paste larger than its pad when above the pad size
};

// Absolute boxes of a layer's shapes that have an area.
std::vector<TBodyBox> ShapeBoxes(const TID_DrawFileFormat &layer) {
  std::vector<TBodyBox> boxes;
  for (int32_t i = 0; i < layer.ShapeCount; ++i) {
    const TID_DrawRecord &s = layer.Shapes[size_t(i)];
    // Deleted shapes, inverted bounds and zero-size points add no area and are left out.
    if (s.Deleted || s.XMin > s.XMax || (s.XMin == s.XMax && s.YMin == s.YMax))
      continue;
    // Shape bounds are relative to the shape's origin, so the origin is added to each side.
    boxes.push_back({s.X + s.XMin, s.Y + s.YMin, s.X + s.XMax, s.Y + s.YMax});
  }
  return boxes;
}

} // namespace

// The courtyard encloses the land pattern: with a long toe (IPC "Max.")
// the pads reach beyond the pins, and paste may be larger than its pad.
TEST(PackOutline, CourtyardEnclosesPinsPadsAndPasteOfEveryStyle) {
  const TCourtCase cases[] = {
      {"gull wing", ptGW, 8, 2, 1270, 6000, 400, 1000, true, 0},
      {"gull wing, large paste", ptGW, 8, 2, 1270, 6000, 400, 1000, true, 1800},
      {"sot-23", ptGW, 3, 2, 1900, 2400, 500, 600, true, 0},
      {"bga", ptBGA, 9, 3, 1000, 1000, 500, 500, true, 0},
      {"discrete", ptDiscrete, 2, 1, 2000, 0, 500, 800, true, 0},
      {"quad", ptQuad, 16, 4, 650, 6000, 300, 1000, true, 0},
      {"dip", ptGW, 8, 2, 2540, 7620, 600, 600, false, 0},
  };
  for (const TCourtCase &c : cases)
    for (int32_t spacing : {500, 250, 100, 0}) {
      SCOPED_TRACE(std::string(c.Name) + ", spacing " + std::to_string(spacing));
      TPackEditState ed = NewState();
      TLeadGroupRec &g = ed.Group();
      SetGroup(g, c.Shape, c.Pins, c.Rows, c.Pitch, c.RowPitch, c.XSize, c.YSize);
      g.LeadSMT = c.SMT;
      // A 550 toe with 150 heel and 100 side makes the pads reach past the pins.
      g.ToeSize = 550;
      g.HeelSize = 150;
      g.SideSize = 100;
      g.PasteMinApp = c.PasteMinApp;
      TID_Package &pkg = ed.CurPackage;
      pkg.CourtX = spacing;
      pkg.CourtY = spacing;
      RegeneratePackage(ed);
      ASSERT_EQ(int(pkg.Leads.size()), c.Pins);
      int shapes = 0;
      for (const TID_DrawFileFormat *layer : {&pkg.Pins, &pkg.Pads, &pkg.Paste})
        for (const TBodyBox &b : ShapeBoxes(*layer)) {
          ++shapes;
          // Every pin, pad and paste box must fit inside the courtyard with the spacing taken off
          // each side.
          EXPECT_GE(b.XMin, pkg.CourtXMin + spacing);
          EXPECT_LE(b.XMax, pkg.CourtXMax - spacing);
          EXPECT_GE(b.YMin, pkg.CourtYMin + spacing);
          EXPECT_LE(b.YMax, pkg.CourtYMax - spacing);
        }
      // A pin and a pad for each lead give at least twice the pin count.
      EXPECT_GE(shapes, 2 * c.Pins);
    }
}
