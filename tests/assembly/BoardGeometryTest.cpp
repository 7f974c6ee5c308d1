// The assembly view's arithmetic without a window: extents, fit and zoom,
// pixel to board, part marks, nearest part and mark, mask holes.

#include "../mainwindow/LineItemFixture.h"

#include "BoardGeometry.h"

#include <QHash>
#include <limits>

namespace {

// Package boxes by name, as the view's package cache answers them.
TPackageBoxOf Boxes(const QHash<QString, TID_Rect> &boxes) {
  // The lambda keeps its own copy of the hash, so it outlives the argument; a name missing from it
  // answers false and leaves the caller's box as it was, while a found name copies its rectangle
  // out.
  return [boxes](const QString &name, TID_Rect &box) {
    auto it = boxes.constFind(name);
    if (it == boxes.constEnd())
      return false;
    box = *it;
    return true;
  };
}

// Writes the outline from index 1 upward and sets the count to the vector's size, so an empty
// vector leaves a count of 0, which the cases below use for a job without an outline; unlike the
// fixture's version it does not call CalcOutlineExtent.
void SetOutline(const std::vector<TPoint> &points) {
  OutlineCount = int32_t(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    OutlineX[int(i) + 1] = points[i].X;
    OutlineY[int(i) + 1] = points[i].Y;
  }
}

// A fixture with the job's tables, for the extents that read the BOM; the plain TESTs in this file
// need none of it.
class BoardExtentsTest : public LineItemJobTest {};

// The table expects a result in 1..360 for positive input and 0..359 otherwise: 720 gives 360,
// -360 gives 0, -450 gives 270. The two extremes compute their expectation in 64-bit arithmetic,
// so the expected value itself cannot overflow at INT32_MIN.
TEST(BoardGeometry, ExtentRotationKeepsWholeTurnsAsTheWalkDoes) {
  const struct {
    int32_t in, out;
  } cases[] = {
      {0, 0},
      {90, 90},
      {360, 360},
      {361, 1},
      {720, 360},
      {-1, 359},
      {-360, 0},
      {-450, 270},
      {1080, 360},
      {std::numeric_limits<int32_t>::max(), 2147483647 % 360 == 0 ? 360 : 2147483647 % 360},
      {std::numeric_limits<int32_t>::min(), 360 - int32_t(2147483648LL % 360)}};
  for (const auto &c : cases)
    EXPECT_EQ(ExtentRotation(c.in), c.out) << c.in;
}

// Bounds read MinX, MaxX, MinY, MaxY. For "parts": R1's box -30..40 by -10..20 at (5000, 3000)
// gives 4970..5040 by 2990..3020, and R2's 500 mil square at the origin gives -250..250, so the
// union is -250..5040 by -250..3020.
TEST_F(BoardExtentsTest, ExtentsByWhatTheJobHolds) {
  const auto boxes = Boxes({{"R0603", TID_Rect{0, -30, -10, 40, 20}}});
  struct TCase {
    const char *name;
    std::vector<TPoint> outline;
    bool fitToParts;
    bool layer;
    bool parts;
    TBoardBounds expected;
  };
  const TCase cases[] = {
      // The outline alone, whatever else the job holds.
      {"outline only",
       {{0, 0}, {0, 1000}, {2000, 1000}, {2000, 0}},
       false,
       true,
       true,
       {0, 2000, 0, 1000}},
      // Three points are an outline for the extents (though not drawn).
      {"three points", {{0, 0}, {0, 1000}, {2000, 0}}, false, true, true, {0, 2000, 0, 1000}},
      // Fit to parts: outline, parts and layers together.
      {"fit to parts",
       {{0, 0}, {0, 1000}, {2000, 1000}, {2000, 0}},
       true,
       true,
       true,
       {-250, 5040, -250, 3020}},
      // Parts: R1's box and R2's missing package as a 500 mil square.
      {"parts", {}, false, false, true, {-250, 5040, -250, 3020}},
      {"layers only", {}, false, true, false, {100, 5010, 200, 600}},
      {"empty job", {}, false, false, false, {-500, 500, -500, 500}},
  };
  // Each case rebuilds the job from scratch (BOM emptied, layers reset, outline rewritten), so
  // nothing from an earlier case leaks into the next.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    data_.BOMTable->EmptyTable();
    InitLayerFiles();
    SetOutline(c.outline);
    if (c.parts) {
      AddPart({.Ref = "R1", .Package = "R0603", .X = 5000, .Y = 3000});
      AddPart({.Ref = "R2", .Package = "MISSING", .X = 0, .Y = 0});
    }
    if (c.layer) {
      // As "layers only" expects, the circle spans 100..120 by 200..220 and the rectangle
      // 4990..5010 by 400..600, giving 100..5010 by 200..600.
      AddSolidCircle(TopCopperLayer, 100 + 10, 200 + 10, 20);
      AddSolidRect(BotSilkLayer, 5000, 500, -10, -100, 10, 100);
    }
    EXPECT_EQ(JobBoardExtents(c.fitToParts, boxes), c.expected);
  }
}

TEST_F(BoardExtentsTest, PartsOutsideThePCBAndTurnsOf720Degrees) {
  const auto boxes = Boxes({{"ASYM", TID_Rect{0, 0, 0, 300, 100}}});
  AddPart({.Ref = "R1", .Package = "ASYM", .X = 1000, .Y = 1000, .Rot = 720});
  const TBoardBounds at720 = JobBoardExtents(false, boxes);
  EXPECT_EQ(at720, (TBoardBounds{1000, 1300, 1000, 1100})); // as 0 degrees
  data_.BOMTable->EmptyTable();
  AddPart({.Ref = "R1", .Package = "ASYM", .X = 1000, .Y = 1000, .Rot = 90});
  EXPECT_EQ(JobBoardExtents(false, boxes), (TBoardBounds{900, 1000, 1000, 1300}));
  // A part not in the PCB does not count.
  ASSERT_TRUE(LocateRefStr("R1"));
  data_.BOMTable->Edit();
  data_.BOMTable->FieldByName("InPCB").SetAsBoolean(false);
  data_.BOMTable->Post();
  // With the one part out of the PCB the job counts as empty: the 1000 mil square about the
  // origin.
  EXPECT_EQ(JobBoardExtents(false, boxes), (TBoardBounds{-500, 500, -500, 500}));
}

TEST_F(BoardExtentsTest, ReferencePointsMoveTheExtents) {
  TopCompRef = {1000, 2000};
  BotCompRef = {-500, 0};
  AddPart({.Ref = "R1", .Package = "MISSING", .X = 0, .Y = 0});
  AddPart({.Ref = "R2", .Package = "MISSING", .Side = "B", .X = 0, .Y = 0});
  // Parts sit at their side's reference point; extents are relative to the top one.
  EXPECT_EQ(JobBoardExtents(false, {}), (TBoardBounds{-1750, 250, -2250, 250}));
  data_.BOMTable->EmptyTable();
  // Nothing at all: the square about the top reference point, taken as it is.
  EXPECT_EQ(JobBoardExtents(false, {}), (TBoardBounds{500, 1500, 1500, 2500}));
}

// Parts and the box reach within 10 of the int32 limits, and one part is turned 45 degrees; the
// test only asks that the call does not throw and that each minimum stays below its maximum.
TEST_F(BoardExtentsTest, CoordinatesNearTheLimitsDoNotWrap) {
  const int32_t big = std::numeric_limits<int32_t>::max() - 10;
  AddPart({.Ref = "R1", .Package = "HUGE", .X = big, .Y = -big});
  AddPart({.Ref = "R2", .Package = "HUGE", .X = -big, .Y = big, .Rot = 45});
  const auto boxes = Boxes({{"HUGE", TID_Rect{0, -big, -big, big, big}}});
  TopCompRef = {big, -big};
  TBoardBounds e;
  EXPECT_NO_THROW(e = JobBoardExtents(false, boxes));
  EXPECT_LT(e.MinX, e.MaxX);
  EXPECT_LT(e.MinY, e.MaxY);
}

// Both axes are tried and the smaller scale wins: 800 × 0.92 / 4000 = 0.184 beats 400 × 0.92 /
// 1000 = 0.368, while for a square board 0.368 beats 0.736. A board of zero width gets a scale of
// 0.
TEST(BoardGeometry, FitScaleFitsTheLongerSideWithMargins) {
  // 4000 x 1000 mils in 800 x 400 pixels: width decides.
  EXPECT_DOUBLE_EQ(FitScale(800, 400, {0, 4000, 0, 1000}), 800 * 0.92 / 4000);
  EXPECT_DOUBLE_EQ(FitScale(800, 400, {0, 1000, 0, 1000}), 400 * 0.92 / 1000);
  EXPECT_EQ(FitScale(800, 400, {0, 0, 0, 1000}), 0.0);
}

// Through these cases a factor of 1 fits, a negative factor changes nothing, a positive factor
// scales about a pixel, and 0.05 returns to the fit scale.
TEST(BoardGeometry, ZoomTransformCases) {
  const TBoardBounds e{0, 4000, 0, 1000};
  const int w = 800, h = 400;
  TViewTransform fit;
  fit.Zoom = 1; // any painted state
  fit.Scale = 1;
  ZoomTransform(fit, w, h, e, 0, 0, 1.0);
  EXPECT_DOUBLE_EQ(fit.Scale, 0.184);
  EXPECT_DOUBLE_EQ(fit.Zoom, 1.0);
  // Centred: the middle of the board at the middle of the picture.
  EXPECT_NEAR((2000 + fit.OffsetX) * fit.Scale, w / 2.0, 1e-9);
  EXPECT_NEAR(h - (500 + fit.OffsetY) * fit.Scale, h / 2.0, 1e-9);

  TViewTransform t = fit;
  ZoomTransform(t, w, h, e, 123, 45, -1);
  EXPECT_EQ(t.Scale, fit.Scale);
  EXPECT_EQ(t.OffsetX, fit.OffsetX);
  EXPECT_EQ(t.Zoom, fit.Zoom);

  // Twice about a pixel: the board point under it comes to the centre.
  const int ax = 200, ay = 100;
  // Inverts the drawing map px = (x + OffsetX) × Scale, py = h − (y + OffsetY) × Scale to find the
  // board point under pixel (200, 100).
  const double bx = ax / fit.Scale - fit.OffsetX, by = (h - ay) / fit.Scale - fit.OffsetY;
  t = fit;
  ZoomTransform(t, w, h, e, ax, ay, 2.0);
  EXPECT_DOUBLE_EQ(t.Scale, 2 * fit.Scale);
  EXPECT_NEAR((bx + t.OffsetX) * t.Scale, w / 2.0, 1e-6);
  EXPECT_NEAR(h - (by + t.OffsetY) * t.Scale, h / 2.0, 1e-6);

  // 0.05 restores the fit scale but keeps the offsets.
  TViewTransform z = t;
  ZoomTransform(z, w, h, e, ax, ay, 0.05);
  EXPECT_DOUBLE_EQ(z.Scale, fit.Scale);
  EXPECT_EQ(z.OffsetX, t.OffsetX);
  EXPECT_EQ(z.Zoom, 0.05);

  // Not painted since the extents changed: a zoom step fits instead of
  // dividing by the zoom of 0.
  TViewTransform fresh;
  fresh.Scale = 0.5;
  ZoomTransform(fresh, w, h, e, ax, ay, 2.0);
  EXPECT_DOUBLE_EQ(fresh.Scale, fit.Scale);
  EXPECT_DOUBLE_EQ(fresh.Zoom, 1.0);
  EXPECT_TRUE(std::isfinite(fresh.OffsetX));
}

TEST(BoardGeometry, BottomSideMirrorsAndPixelToBoardUndoesIt) {
  const TBoardBounds e{0, 4000, 0, 1000};
  const int w = 800, h = 400;
  TViewTransform t;
  t.Zoom = 1;
  t.Scale = 1;
  ZoomTransform(t, w, h, e, 0, 0, 1.0);
  // The board's left edge (BoardMinX) is drawn at the right edge of the board.
  const int32_t drawnX = MirroredX(e, 0);
  EXPECT_EQ(drawnX, 4000);
  const int px = int((drawnX + t.OffsetX) * t.Scale);
  const int py = int(h - (300 + t.OffsetY) * t.Scale);
  int32_t x = px, y = py;
  PixelToBoardOf(t, h, e, false, x, y);
  // The tolerance allows one pixel of truncation, about 1 / 0.184 ≈ 5.4 mils, plus one.
  EXPECT_NEAR(x, 0, 1 / t.Scale + 1);
  EXPECT_NEAR(y, 300, 1 / t.Scale + 1);
  // The top side maps the same pixel to the unmirrored point.
  x = px, y = py;
  PixelToBoardOf(t, h, e, true, x, y);
  EXPECT_NEAR(x, 4000, 1 / t.Scale + 1);

  const TViewRect top = VisibleRect(t, w, h, e, true);
  const TViewRect bottom = VisibleRect(t, w, h, e, false);
  // The bottom side's visible rectangle is the top one mirrored in X with the same Y range, and at
  // fit the top one holds the whole board.
  EXPECT_EQ(bottom.MinX, e.MaxX - top.MaxX + e.MinX);
  EXPECT_EQ(bottom.MaxX, e.MaxX - top.MinX + e.MinX);
  EXPECT_EQ(bottom.MinY, top.MinY);
  EXPECT_LE(top.MinX, 0);
  EXPECT_GE(top.MaxX, 4000);
}

TEST(BoardGeometry, AutoZoomOntoAPart) {
  double scale = 7, zoom = 3;
  // 100 mils wide in 800 pixels (width decides): 4 pixels per mil.
  ASSERT_TRUE(
      AutoZoomOnto(800, 600, {0, 4000, 0, 3000}, TID_Rect{0, 0, 0, 100, 20}, 1.0, scale, zoom));
  EXPECT_DOUBLE_EQ(scale, 4.0);
  // Doubling the factor doubles the scale from 4 to 8.
  ASSERT_TRUE(
      AutoZoomOnto(800, 600, {0, 4000, 0, 3000}, TID_Rect{0, 0, 0, 100, 20}, 2.0, scale, zoom));
  EXPECT_DOUBLE_EQ(scale, 8.0);
  // A part of zero width or height keeps the zoom.
  scale = 7, zoom = 3;
  // A zero width or a zero height makes the call return false and leaves both the scale and the
  // zoom untouched.
  EXPECT_FALSE(
      AutoZoomOnto(800, 600, {0, 4000, 0, 3000}, TID_Rect{0, 5, 5, 5, 20}, 1.0, scale, zoom));
  EXPECT_FALSE(
      AutoZoomOnto(800, 600, {0, 4000, 0, 3000}, TID_Rect{0, 0, 5, 100, 5}, 1.0, scale, zoom));
  EXPECT_EQ(scale, 7);
  EXPECT_EQ(zoom, 3);
}

TEST(BoardGeometry, PartMarksTable) {
  struct TCase {
    const char *name;
    TPartFacts f;
    bool error;
    TColor outline, pins;
    TFlagLetter letter;
  };
  // Arguments, in order: top, stuffed, SMT, hand, in PCB, in BOM, has package, previewed, detail;
  // the cases pass 1 and 0 for them.
  const auto facts = [](bool top, bool stuffed, bool smt, bool hand, bool inPCB, bool inBOM,
                        bool pack, bool preview, bool detail) {
    TPartFacts f;
    f.TopSide = top, f.Stuffed = stuffed, f.SMT = smt, f.Hand = hand, f.InPCB = inPCB;
    f.InBOM = inBOM, f.HasPackage = pack, f.Previewed = preview, f.Detail = detail;
    return f;
  };
  // As the rows show, an SMT part without a package and a through-hole part with one are errors, a
  // hand part is not, and without detail only the error letter E remains.
  const TCase cases[] = {
      {"machine SMT top", facts(1, 1, 1, 0, 1, 1, 1, 0, 1), false, clWhite, clRed,
       TFlagLetter::None},
      {"machine SMT bottom", facts(0, 1, 1, 0, 1, 1, 1, 0, 1), false, clWhite, clBlue,
       TFlagLetter::None},
      {"SMT without package", facts(1, 1, 1, 0, 1, 1, 0, 0, 1), true, clWhite, clLime,
       TFlagLetter::E},
      {"THT with package", facts(1, 1, 0, 0, 1, 1, 1, 0, 1), true, clWhite, clLime, TFlagLetter::E},
      {"THT without package", facts(1, 1, 0, 0, 1, 1, 0, 0, 1), false, clWhite, clRed,
       TFlagLetter::T},
      {"hand THT", facts(1, 1, 0, 1, 1, 1, 1, 0, 1), false, clWhite, clLime, TFlagLetter::T},
      {"hand SMT", facts(0, 1, 1, 1, 1, 1, 1, 0, 1), false, clWhite, clLime, TFlagLetter::H},
      {"hand SMT no package", facts(0, 1, 1, 1, 1, 1, 0, 0, 1), false, clWhite, clBlue,
       TFlagLetter::H},
      {"not stuffed", facts(1, 0, 1, 0, 1, 1, 1, 0, 1), false, clLime, clLime, TFlagLetter::X},
      {"not stuffed, not in BOM", facts(1, 0, 0, 0, 1, 0, 1, 0, 1), false, clLime, clLime,
       TFlagLetter::None},
      {"not stuffed, not in PCB", facts(1, 0, 0, 0, 0, 1, 1, 0, 1), false, clLime, clLime,
       TFlagLetter::T},
      {"previewed", facts(0, 1, 1, 0, 1, 1, 1, 1, 1), false, clWhite, clLime, TFlagLetter::None},
      {"no detail THT", facts(1, 1, 0, 0, 1, 1, 0, 0, 0), false, clWhite, clRed, TFlagLetter::None},
      {"no detail error", facts(1, 1, 1, 0, 1, 1, 0, 0, 0), true, clWhite, clLime, TFlagLetter::E},
      {"no detail not stuffed", facts(1, 0, 1, 0, 1, 1, 1, 0, 0), false, clLime, clLime,
       TFlagLetter::None},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    const TPartLook look = PartLookOf(c.f);
    EXPECT_EQ(look.Error, c.error);
    EXPECT_EQ(look.OutlineColor, c.outline);
    EXPECT_EQ(look.PinColor, c.pins);
    EXPECT_EQ(int(look.Letter), int(c.letter));
  }
}

TEST(BoardGeometry, SideShownTable) {
  const struct {
    const char *side;
    bool inPCB, top, drawn;
  } cases[] = {{"T", true, true, true},  {"T", false, true, true},   {"T", true, false, false},
               {"B", true, false, true}, {"B", false, false, false}, {"B", true, true, false},
               {"", true, true, false},  {"", true, false, false},   {"t", true, true, false}};
  for (const auto &c : cases)
    EXPECT_EQ(PartOnSideShown(QString::fromLatin1(c.side), c.inPCB, c.top), c.drawn)
        << c.side << c.inPCB << c.top;
}

TEST(BoardGeometry, NearestPartThresholdsAndTies) {
  TBOM_Array parts(5);
  const auto place = [&](size_t i, const char *side, int32_t x, int32_t y) {
    parts[i].Side = QString::fromLatin1(side);
    parts[i].XLocation = x;
    parts[i].YLocation = y;
    parts[i].Package = QStringLiteral("P");
  };
  // Parts 0 and 1 lie equally far from the origin, so index order decides between them.
  place(0, "T", 1500, 0);  // 1500 away
  place(1, "T", 0, 1500);  // as far: the lower index wins
  place(2, "B", 10, 10);   // the other side
  place(3, "T", 1999, 1);  // distance about 1999
  place(4, "T", 20000, 0); // beyond 10000 in X
  EXPECT_EQ(NearestPart(parts, 0, 0, true, {}), 0);
  EXPECT_EQ(NearestPart(parts, 0, 0, false, {}), 2);
  // Centre of the turned package box, not the origin.
  const auto boxes = Boxes({{"P", TID_Rect{0, 100, -10, 300, 10}}}); // centre (200, 0)
  parts[3].Package = QStringLiteral("P");
  // With box centre (200, 0), part 3's centre is (2199, 1), one mil from the click, while part 0's
  // is (1700, 0).
  EXPECT_EQ(NearestPart(parts, 2199, 0, true, boxes), 3);
  parts[3].Rotation = 90; // the centre turns to (0, 200)
  EXPECT_EQ(NearestPart(parts, 1999, 201, true, boxes), 3);
  // Nothing within 2000 mils.
  EXPECT_EQ(NearestPart(parts, -3000, -3000, true, {}), -1);
  // The expectation is 10000², not 10001², so a difference beyond 10000 counts as 10000.
  EXPECT_EQ(DistanceSquared(0, 0, 10001, 0), 100000000);
  EXPECT_EQ(DistanceSquared(0, 0, 3, 4), 25);
}

TEST(BoardGeometry, NearestOriMarkWithinAbout44Mils) {
  const struct {
    int32_t dx, dy;
    int32_t found;
  } cases[] = {{30, 30, 0}, {40, 20, 0}, {32, 32, -1}, {0, 0, 0}};
  for (const auto &c : cases) {
    std::vector<TOriMark> marks{{100 + c.dx, 100 + c.dy, true}, {100, 100, false}};
    EXPECT_EQ(NearestOriMark(marks, 100, 100, true), c.found) << c.dx << "," << c.dy;
  }
  std::vector<TOriMark> marks{{100, 100, false}};
  EXPECT_EQ(NearestOriMark(marks, 100, 100, true), -1);
  EXPECT_EQ(NearestOriMark(marks, 100, 100, false), 0);
}

TEST(BoardGeometry, DeletingAtAPointInThreeOverlappingHolesRemovesAllThree) {
  TMaskHoleArray holes{TID_Rect{0, 0, 0, 100, 100}, TID_Rect{0, 500, 500, 600, 600},
                       TID_Rect{0, 50, 50, 150, 150}, TID_Rect{0, 100, 100, 200, 200}};
  JobModified = false;
  // (100, 100) is a corner of the first and fourth holes and inside the third, so only the hole at
  // 500 is left.
  EXPECT_EQ(DeleteMaskHolesAt(holes, 100, 100), 3); // borders included
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].Left, 500);
  EXPECT_TRUE(JobModified);
  JobModified = false;
  // Nothing is removed here, and JobModified stays false.
  EXPECT_EQ(DeleteMaskHolesAt(holes, 0, 0), 0);
  EXPECT_FALSE(JobModified);
}

TEST(BoardGeometry, DimHalvesEachColour) {
  // Each channel is halved and rounded down: 255 gives 127 and 3 gives 1.
  EXPECT_EQ(DimColor(BoardRGB(255, 128, 3)), BoardRGB(127, 64, 1));
  EXPECT_EQ(DimColor(clWhite), BoardRGB(127, 127, 127));
}

} // namespace
