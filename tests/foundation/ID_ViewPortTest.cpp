/*
 * Exercises the viewport drawing layer against real QImage pixels. TCanvas binds a white image to
 * a viewport through InitViewPortBitmap with red pen and fill, and its probes release the bitmap
 * before reading pixels so everything drawn so far has reached the image. Tests cover
 * world-to-screen mapping with origin, mirror and rotation, pen width scaling, visibility culling,
 * filled and outline shapes, arcs, polygons, stroke text and draw files. Several tests compare the
 * viewport's raster fast paths with images drawn directly by QPainter, through a clipped painter
 * or a replayed QPicture, by counting differing pixels.
 */
#include "Checked.h"
#include "ID_Draw.h"
#include "ID_StrokeFont.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Colours are in blue-green-red byte order, as FillBackgroundAndPixel shows: 0xFF0000 comes out as
// qRgb(0, 0, 255), so 0x0000FF is red.
constexpr TColor kRed = 0x0000FF;

// A white image of w x h pixels mapped 1:1 onto drawing units, drawing origin
// at the bottom left (pixel row h - y).
struct TCanvas {
  QImage image;
  TID_ViewPort vp;
  // fs is the drawing width in units, and 0 means one unit per pixel; the height in units keeps
  // the image's aspect, e.g. TCanvas(1000, 500, 2000) gives 2000 x 1000 units at scale 0.5.
  explicit TCanvas(int w = 100, int h = 100, int fs = 0) : image(w, h, QImage::Format_RGB32) {
    image.fill(Qt::white);
    InitViewPortBitmap(vp, image, fs ? fs : w, fs ? fs * h / w : h, 0, 0);
    SetColors(vp, kRed, kRed);
  }
  // Pixel (column, row) painted?
  bool Lit(int x, int y) {
    // Releasing before each read makes the image hold everything drawn so far; every test here
    // finishes drawing on a canvas before its first probe.
    ReleaseViewPortBitmap(vp);
    // Anything not pure white counts, so antialiased edge pixels count as lit.
    return image.pixel(x, y) != qRgb(255, 255, 255);
  }
  // Painted within one pixel of (column, row)?
  bool LitNear(int x, int y) {
    // Tolerates a one-pixel rounding shift in either direction, used where arc pixels at 45
    // degrees may land on a neighbour.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (Lit(x + dx, y + dy))
          return true;
    return false;
  }
  int LitCount() {
    ReleaseViewPortBitmap(vp);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  }
  QImage Done() {
    ReleaseViewPortBitmap(vp);
    return image;
  }
};

// A fixed 100 x 100 canvas with origin (10, 10), so every image rendered this way is shifted the
// same and can be compared whole.
QImage Render(const std::function<void(TID_ViewPort &)> &draw) {
  TCanvas c;
  SetOrigin(c.vp, 10, 10);
  draw(c.vp);
  return c.Done();
}

} // namespace

// 2000 units over 1000 pixels gives scale 0.5 and a height of 1000 units; drawing y 0 is the
// bottom row, pixel 500.
TEST(ViewPort, MappingWithOriginAndMirror) {
  TCanvas c(1000, 500, 2000);
  TID_ViewPort &vp = c.vp;
  EXPECT_EQ(vp.XMax, 1000);
  EXPECT_EQ(vp.YMax, 500);
  EXPECT_DOUBLE_EQ(GetImageScale(vp), 0.5);
  EXPECT_EQ(WorldToScreenX(vp, 0), 0);
  EXPECT_EQ(WorldToScreenY(vp, 0), 500);
  EXPECT_EQ(ViewPortX(vp, 2000), 1000);
  EXPECT_EQ(ViewPortY(vp, 1000), 0);
  // 1001 * 0.5 = 500.5 is expected to round up to 501.
  EXPECT_EQ(ViewPortX(vp, 1001), 501);
  SetOrigin(vp, 100, 0);
  // Origin x 100 units adds 50 pixels.
  EXPECT_EQ(ViewPortX(vp, 0), 50);
  SetMirrorX(vp, true);
  // Mirrored, screen units are origin minus x: 100 - (-200) = 300 units, 150 pixels.
  EXPECT_EQ(ViewPortX(vp, -200), 150);

  int32_t x = 0, y = 0;
  ScreenToWorld(vp, 500, 250, x, y); // ignores origin and mirror
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 500);
  // With a zero scale ScreenToWorld is expected to leave its outputs untouched rather than divide
  // by zero.
  vp.ImageScale = 0;
  x = y = 7;
  ScreenToWorld(vp, 500, 250, x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
}

TEST(ViewPort, RotationThroughTheSharedCache) {
  int32_t rx = 0, ry = 0;
  // Angles are in thousandths of a degree: 90000 turns (10, 0) a quarter turn to (0, 10).
  RotatePoint(90000, 0, 0, 10, 0, rx, ry);
  EXPECT_EQ(std::pair(rx, ry), std::pair(0, 10));
  RotatePoint(180000, 0, 0, 10, 0, rx, ry);
  EXPECT_EQ(std::pair(rx, ry), std::pair(-10, 0));
  RotateAbout(90000, 5, 0, 10, 0, rx, ry); // same cache, angle changes back
  // Turning (10, 0) a quarter turn about (5, 0) gives (5, 5).
  EXPECT_EQ(std::pair(rx, ry), std::pair(5, 5));

  TCanvas c;
  SetRotate(c.vp, 90000);
  DrawPixel(c.vp, 10, 0, kRed); // turned to (0, 10)
  // Drawing y 10 on a 100-pixel canvas is pixel row 90.
  EXPECT_TRUE(c.Lit(0, 90));
}

TEST(ViewPort, ScaleAndPenWidths) {
  TCanvas c(100, 100, 1000); // 0.1 pixel per unit
  TID_ViewPort &vp = c.vp;
  // 25 units at 0.1 pixel per unit is 2.5 pixels, expected to round up to 3.
  EXPECT_EQ(ScaleWidth(vp, 25), 3);
  SetPenWidth(vp, 4); // 0.4 pixel
  EXPECT_EQ(vp.Width, 4);
  // A 0.4 pixel width still gives a one-pixel pen through SetPenWidth.
  EXPECT_EQ(vp.VPCanvas->pen().width(), 1);
  SetOverrideWidth(vp, 5);
  EXPECT_EQ(vp.VPCanvas->pen().width(), 5);
  SetPenWidth(vp, 100); // the override holds
  EXPECT_EQ(vp.VPCanvas->pen().width(), 5);
  SetPenWidth(vp, 4);
  SetOverrideWidth(vp, 0);
  // Clearing the override with the same 0.4 pixel width leaves Qt's zero-width cosmetic pen,
  // unlike the 1 that SetPenWidth gave above.
  EXPECT_EQ(vp.VPCanvas->pen().width(), 0); // the thinnest pen

  TCanvas big(4096, 1, 4096);
  // 2^20 times 4096 is 2^32, which must not wrap; at scale 1 the width comes back unchanged.
  EXPECT_EQ(ScaleWidth(big.vp, 1 << 20), 1 << 20); // product beyond 32 bits
}

TEST(ViewPort, RectVisible) {
  // 100 pixels over 200 units with origin x 50 shows world x -50..150 and y 0..200; a rectangle
  // touching an edge still counts as visible.
  TCanvas c(100, 100, 200);
  TID_ViewPort &vp = c.vp;
  SetOrigin(vp, 50, 0);
  struct Row {
    int32_t x1, y1, x2, y2;
    bool mirror, visible;
  } rows[] = {{-60, 0, -51, 10, false, false}, {-60, 0, -50, 10, false, true},
              {150, 0, 160, 10, false, true},  {151, 0, 160, 10, false, false},
              {0, 201, 10, 300, false, false}, {60, 0, 51, 10, true, false},
              {50, 0, 60, 10, true, true},     {0, -5, 10, -1, false, false}};
  // Mirrored, screen units are 50 - x: x 51..60 lands on -10..-1 and is hidden, while x 50..60
  // reaches 0 and is visible.
  for (const auto &r : rows) {
    SetMirrorX(vp, r.mirror);
    EXPECT_EQ(RectVisible(vp, r.x1, r.y1, r.x2, r.y2), r.visible) << r.x1 << "," << r.y1;
  }
}

TEST(ViewPort, RoundRectPoints) {
  TPointArray p;
  MakeRoundRectPoints(100, 40, 0, 0, p);
  // 25 points: the outline starts and ends at (10, 40), so it is closed.
  ASSERT_EQ(p.size(), 25u);
  const TPointArray expected{
      {10, 40}, {90, 40}, {93, 40}, {96, 38}, {98, 36}, {100, 33}, {100, 30}, {100, 10}, {100, 7},
      {98, 4},  {96, 2},  {93, 0},  {90, 0},  {10, 0},  {7, 0},    {4, 2},    {2, 4},    {0, 7},
      {0, 10},  {0, 30},  {0, 33},  {2, 36},  {4, 38},  {7, 40},   {10, 40}};
  // Each corner steps in five points from 10 units along one side to 10 units along the other,
  // e.g. (90, 40) through (100, 30).
  EXPECT_EQ(p, expected);
}

TEST(ViewPort, SolidRectPixels) {
  TCanvas c;
  // Corners may come in either order; the rectangle covers columns 10..19 and stops short of 20,
  // so it is 10 x 10 = 100 pixels.
  DrawSolidRect(c.vp, 20, 10, 10, 20); // rows 80..89, columns 10..19
  EXPECT_TRUE(c.Lit(10, 80));
  EXPECT_TRUE(c.Lit(19, 89));
  EXPECT_FALSE(c.Lit(20, 85));
  EXPECT_FALSE(c.Lit(15, 90));
  EXPECT_FALSE(c.Lit(15, 79));
  EXPECT_EQ(c.LitCount(), 100);

  TCanvas flat(100, 100, 1000); // corners a few units apart fall on one row
  // At scale 0.1, x 100..300 is columns 10..29 (20 pixels) and y 500..502 is 50..50.2, a single
  // row 50.
  DrawSolidRect(flat.vp, 100, 500, 300, 502);
  EXPECT_EQ(flat.LitCount(), 20);
  EXPECT_TRUE(flat.Lit(15, 50));
}

TEST(ViewPort, SolidRectRotation) {
  TCanvas right;
  SetOrigin(right.vp, 50, 50);
  SetRotate(right.vp, 90000);
  // Rotated about origin (50, 50) this covers columns 40..49 and rows 30..49: 10 x 20 = 200
  // pixels.
  DrawSolidRect(right.vp, 0, 0, 20, 10); // turned to x -10..0, y 0..20
  EXPECT_EQ(right.LitCount(), 200);
  EXPECT_TRUE(right.Lit(40, 30));
  EXPECT_FALSE(right.Lit(55, 45));

  TCanvas turned;
  SetOrigin(turned.vp, 50, 50);
  SetRotate(turned.vp, 45000);
  // Turned 45 degrees, the corners of a 20-unit square lie about 14 units from the centre on the
  // axes.
  DrawSolidRect(turned.vp, -10, -10, 10, 10); // a diamond
  EXPECT_TRUE(turned.Lit(50, 50));
  EXPECT_TRUE(turned.Lit(50, 37));  // near the top corner (0, 14)
  EXPECT_FALSE(turned.Lit(42, 42)); // where the upright square's corner was
}

TEST(ViewPort, CirclesAndOutlineMode) {
  TCanvas c;
  // Edge pixels may fall on either of two rows or columns, hence the alternatives below.
  DrawSolidCircle(c.vp, 50, 50, 10); // box columns 40..59, rows 40..59
  EXPECT_TRUE(c.Lit(50, 50));
  EXPECT_TRUE(c.Lit(40, 50) || c.Lit(40, 49));
  EXPECT_FALSE(c.Lit(39, 50));
  EXPECT_FALSE(c.Lit(60, 50));
  EXPECT_TRUE(c.Lit(50, 40) || c.Lit(49, 40));
  EXPECT_FALSE(c.Lit(50, 60));

  TCanvas o;
  // Outline mode draws only the edges of filled shapes, so the interiors stay white.
  SetOutLineMode(o.vp, true);
  DrawSolidCircle(o.vp, 50, 50, 10);
  DrawSolidRect(o.vp, 10, 10, 30, 30);
  DrawSolidRoundRect(o.vp, 60, 10, 90, 30);
  EXPECT_FALSE(o.Lit(50, 50));
  EXPECT_FALSE(o.Lit(20, 80));
  EXPECT_FALSE(o.Lit(75, 80));
  EXPECT_TRUE(o.Lit(10, 80));
  // The rounded rectangle spans y 10..30, so its top edge is pixel row 70.
  EXPECT_TRUE(o.Lit(75, 70));  // top edge of the rounded rectangle
  EXPECT_FALSE(o.Lit(60, 70)); // its corner is cut
}

TEST(ViewPort, ThickLines) {
  TCanvas none;
  SetOutLineMode(none.vp, true);
  DrawThickLine(none.vp, 10, 50, 50, 50, 50);
  // Nothing is drawn at all for this call.
  EXPECT_EQ(none.LitCount(), 0);

  TCanvas c;
  SetOutLineMode(c.vp, true);
  SetPenWidth(c.vp, 10);
  // A 10-unit pen in outline mode draws the contour: edges at y 45 and 55 and a round cap reaching
  // x 15.
  DrawLine(c.vp, 20, 50, 80, 50); // contour: two lines 5 above and below, round caps
  EXPECT_TRUE(c.Lit(50, 45));
  EXPECT_TRUE(c.Lit(50, 55));
  EXPECT_FALSE(c.Lit(50, 50));
  EXPECT_TRUE(c.Lit(15, 50) || c.Lit(16, 50));
  // The contour drawing must leave no override width behind.
  EXPECT_EQ(c.vp.VPCanvas ? c.vp.OR_Width : 0, 0);

  TCanvas slanted;
  SetOutLineMode(slanted.vp, true);
  DrawThickLine(slanted.vp, 20, 20, 20, 80, 80);
  EXPECT_FALSE(slanted.Lit(50, 50));
  // Pixel (43, 43) is world (43, 57), about 9.9 units off the diagonal y = x, on the expected
  // contour.
  EXPECT_TRUE(slanted.Lit(43, 43) || slanted.Lit(43, 42) || slanted.Lit(42, 43));
}

TEST(ViewPort, Arcs) {
  // Origin (50, 50) and a 30-unit radius put the 45-degree points at about 21 units, pixels 71 and
  // 29.
  auto arcPixels = [](bool mirror, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
    TCanvas c;
    SetOrigin(c.vp, 50, 50);
    SetMirrorX(c.vp, mirror);
    DrawArcPoints(c.vp, sx, sy, ex, ey, 0, 0);
    // upper right, upper left, lower left, lower right (pixels at 45 degrees)
    return std::array{c.LitNear(71, 29), c.LitNear(29, 29), c.LitNear(29, 71), c.LitNear(71, 71)};
  };
  // From (30, 0) to (0, 30) runs counterclockwise through the upper right only; the reverse order
  // takes the other three quarters.
  EXPECT_EQ(arcPixels(false, 30, 0, 0, 30), (std::array{true, false, false, false}));
  EXPECT_EQ(arcPixels(false, 0, 30, 30, 0), (std::array{false, true, true, true}));
  // Mirroring flips the same arc to the upper left.
  EXPECT_EQ(arcPixels(true, 30, 0, 0, 30), (std::array{false, true, false, false}));
  // Equal start and end points give a full circle.
  EXPECT_EQ(arcPixels(false, 30, 0, 30, 0), (std::array{true, true, true, true}));

  // One drawing unit apart, one pixel: a short turn draws nothing, the long
  // way round is a full circle.
  auto tiny = [](int32_t sx, int32_t ex) {
    // Relative to the centre (500, 500) the ends are (300, 10) and (299, 10), a radius of about 30
    // pixels at scale 0.1.
    TCanvas c(100, 100, 1000);
    DrawArcPoints(c.vp, sx, 510, ex, 510, 500, 500);
    return c.LitCount();
  };
  // Counterclockwise from (300, 10) to (299, 10) is a tiny turn; the other order goes almost all
  // the way round, about 188 pixels of circumference.
  EXPECT_EQ(tiny(800, 799), 0);
  EXPECT_GT(tiny(799, 800), 100);

  TCanvas angles;
  // Here angles are whole degrees: 0 to 90 is the upper right quarter.
  DrawArcAngles(angles.vp, 50, 50, 30, 0, 90);
  EXPECT_TRUE(angles.LitNear(71, 29));
  EXPECT_FALSE(angles.LitNear(29, 29));
  EXPECT_FALSE(angles.LitNear(71, 71));
  TCanvas full;
  DrawArcAngles(full.vp, 50, 50, 30, 0, 360);
  EXPECT_TRUE(full.LitNear(29, 71));
}

TEST(ViewPort, PolygonsAndBrush) {
  TCanvas two;
  DrawPolygon(two.vp, TPointArray{{10, 10}, {10, 90}});
  // Two points make no polygon, so nothing is drawn.
  EXPECT_EQ(two.LitCount(), 0);

  TCanvas c;
  // The setter returns the previous style, NoBrush at first; the rectangle drawn between does not
  // change it.
  EXPECT_EQ(SetPolyBrushStyle(c.vp, Qt::DiagCrossPattern), Qt::NoBrush);
  DrawSolidRect(c.vp, 0, 0, 1, 1);
  EXPECT_EQ(SetPolyBrushStyle(c.vp, Qt::SolidPattern), Qt::SolidPattern);
  DrawPolygon(c.vp, TPointArray{{10, 10}, {90, 10}, {10, 90}});
  // Pixel (20, 80) is world (20, 20), inside the triangle; (80, 20) is world (80, 80), outside.
  EXPECT_TRUE(c.Lit(20, 80));
  EXPECT_FALSE(c.Lit(80, 20));

  TCanvas hatched;
  SetPolyBrushStyle(hatched.vp, Qt::DiagCrossPattern);
  DrawPolygon(hatched.vp, TPointArray{{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  const int lit = hatched.LitCount();
  // A hatch pattern covers only part of the 10000 pixels.
  EXPECT_GT(lit, 500);
  EXPECT_LT(lit, 9000);

  TCanvas o;
  SetOutLineMode(o.vp, true);
  DrawPolygon(o.vp, TPointArray{{10, 10}, {90, 10}, {10, 90}}); // open: not closed
  EXPECT_FALSE(o.Lit(20, 80));
  EXPECT_TRUE(o.Lit(50, 90));
  // The edges from (10, 10) to (90, 10) and on to (10, 90) are drawn; the closing edge down x = 10
  // is not.
  EXPECT_FALSE(o.Lit(10, 50));
}

TEST(ViewPort, FillBackgroundAndPixel) {
  TCanvas c(10, 10);
  FillBackground(c.vp, 0x00FF00);
  DrawPixel(c.vp, 3, 3, 0xFF0000);
  QImage img = c.Done();
  EXPECT_EQ(img.pixel(0, 0), qRgb(0, 255, 0));
  // Drawing (3, 3) is pixel row 10 - 3 = 7.
  EXPECT_EQ(img.pixel(3, 7), qRgb(0, 0, 255));
}

TEST(ViewPort, StrokeFontTable) {
  // The table is indexed by character code minus 32 and runs through code 127, index 95.
  EXPECT_STREQ(ID_StrokeGlyphs[0], "JZ");
  EXPECT_STREQ(ID_StrokeGlyphs['-' - 32], "E_IR[R");
  EXPECT_STREQ(ID_StrokeGlyphs['A' - 32], "I[RFJ[ RRFZ[ RMTWT");
  EXPECT_STREQ(ID_StrokeGlyphs[127 - 32],
               "JZJFJ[K[KFLFL[M[MFNFN[O[OFPFP[Q[QFRFR[S[SFTFT[U[UFVFV[W[WFXFX[Y[YFZFZ[");
  // The credit string must name the font's source.
  EXPECT_NE(QString(ID_StrokeFontCredit).indexOf("Hershey"), -1);
}

TEST(ViewPort, StrokeText) {
  TCanvas a;
  SetOverrideWidth(a.vp, 1);
  // Height 21 at origin 0: the expected pixels sit at rows measured from the bottom row 100.
  DrawStrokeText(a.vp, "A", 0, 0, 21);
  EXPECT_TRUE(a.Lit(10, 100 - 22)); // apex
  EXPECT_TRUE(a.Lit(10, 100 - 8));  // cross bar
  EXPECT_TRUE(a.Lit(2, 99));        // left foot (2, 1)
  EXPECT_FALSE(a.Lit(10, 100 - 4));

  auto text = [](const QString &s, int32_t x) {
    return Render([&](TID_ViewPort &vp) { DrawStrokeText(vp, s, x, 20, 30); });
  };
  const QImage ab = text("AB", 0);
  const QImage both = Render([](TID_ViewPort &vp) {
    DrawStrokeText(vp, "A", 0, 20, 30);
    DrawStrokeText(vp, "B", 30, 20, 30);
  });
  // With height 30 each glyph advances 30 units, so "AB" matches "A" and "B" drawn 30 apart.
  EXPECT_EQ(ab, both);
  // A character outside the table draws nothing but still takes one advance.
  EXPECT_EQ(text(QString(QChar(0x00E9)) + "A", 0), text("A", 30));
  // The corner pixel far from the text stays white.
  EXPECT_EQ(text("A", 0).pixel(0, 0), qRgb(255, 255, 255));
}

TEST(ViewPort, DrawShapeAndDrawFile) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  d.Color = kRed;
  AddSolidCircle(d, 20, 20, 10);
  AddSolidRect(d, 50, 50, -5, -5, 5, 5);
  AddPolyLine(d, 1, 0, 0, TPointArray{{60, 10}, {90, 10}});
  // Flags are set on shapes after they are added; DrawFile reads them while drawing.
  d.Shapes[1].Deleted = true;
  d.Shapes[2].Hidden = true;
  TCanvas c;
  DrawFile(c.vp, d);
  EXPECT_TRUE(c.Lit(20, 80));
  // (50, 50) lies inside the rectangle's extent 45..55, so white means the deleted shape was
  // skipped.
  EXPECT_FALSE(c.Lit(50, 50));
  EXPECT_TRUE(c.Lit(75, 90));
  // DrawFile leaves the viewport's colours at the shape colour.
  EXPECT_EQ(c.vp.ForeColor, kRed);
  EXPECT_EQ(c.vp.BackColor, kRed);
  // Index 3 is past the three shapes and must throw.
  EXPECT_THROW(DrawFileShape(c.vp, d, 3), ERangeError);
}

TEST(ViewPort, WideLinesMatchTheRasterEnginesRoundCaps) {
  for (int w : {2, 3, 4, 7, 12, 30}) {
    int lit = 0, differ = 0;
    for (int k = 0; k < 8; ++k) {
      // Eight ends 60 pixels out, 0.8 radians apart; the reference flips y with 200 - y2 to match
      // the upward drawing y.
      const int x2 = 100 + int(60 * std::cos(k * 0.8)), y2 = 100 + int(60 * std::sin(k * 0.8));
      TCanvas ours(200, 200);
      SetOverrideWidth(ours.vp, w);
      DrawLine(ours.vp, 100, 100, x2, y2);
      const QImage a = ours.Done();
      QImage b(200, 200, QImage::Format_RGB32);
      b.fill(Qt::white);
      {
        QPainter p(&b);
        QPen pen(Qt::red);
        pen.setWidth(w);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPoint(100, 100), QPoint(x2, 200 - y2));
      }
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
          const bool la = a.pixel(x, y) != qRgb(255, 255, 255);
          const bool lb = b.pixel(x, y) != qRgb(255, 255, 255);
          lit += lb;
          differ += la != lb;
        }
    }
    // Differing pixels must stay under 2% of the reference's lit pixels.
    EXPECT_LT(differ * 50, lit) << "width " << w; // a pixel or two along each line
  }
}

TEST(ViewPort, RoundRectCorners) {
  TCanvas c;
  SetPenWidth(c.vp, 1);
  // Columns 10..49, rows 70..89.
  DrawSolidRoundRect(c.vp, 10, 10, 50, 30); // 40 x 20 pixels, corner ellipse 10 wide
  EXPECT_TRUE(c.Lit(30, 80));
  EXPECT_TRUE(c.Lit(10, 80)); // middle of the left edge
  EXPECT_TRUE(c.Lit(30, 70)); // middle of the top edge
  EXPECT_TRUE(c.Lit(49, 80));
  EXPECT_FALSE(c.Lit(10, 70)); // corners cut
  EXPECT_FALSE(c.Lit(49, 89));
  EXPECT_FALSE(c.Lit(50, 80));
  EXPECT_FALSE(c.Lit(30, 90));
  TCanvas q; // the same through the canvas's own rounded rectangle
  SetPenWidth(q.vp, 1);
  // Antialiasing off and a pen colour differing from the fill force the general painter path.
  q.vp.VPCanvas->setRenderHint(QPainter::Antialiasing, false);
  QPen pen = q.vp.VPCanvas->pen();
  pen.setColor(Qt::green); // pen and fill differ: the general path
  q.vp.VPCanvas->setPen(pen);
  DrawSolidRoundRect(q.vp, 10, 10, 50, 30);
  EXPECT_TRUE(q.Lit(30, 80));
  EXPECT_FALSE(q.Lit(10, 70));
  EXPECT_FALSE(q.Lit(50, 80));
}

TEST(ViewPort, SolidCirclesAreTheCanvasEllipse) {
  for (int r : {1, 2, 5, 13, 31, 45}) {
    TCanvas ours;
    DrawSolidCircle(ours.vp, 50, 50, r);
    const QImage a = ours.Done();
    QImage b(100, 100, QImage::Format_RGB32);
    b.fill(Qt::white);
    {
      QPainter p(&b);
      p.setPen(QPen(Qt::red, 1));
      p.setBrush(Qt::red);
      // A QRect of 2r - 1 with a one-pixel pen covers 2r pixels, the same box as the viewport's
      // circle, so the images must match exactly.
      p.drawEllipse(QRect(50 - r, 50 - r, 2 * r - 1, 2 * r - 1));
    }
    EXPECT_TRUE(a == b) << "radius " << r;
  }
}

TEST(ViewPort, CanvasClipRectGivesTheScale) {
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setClipRect(0, 0, 500, 300);
  TID_ViewPort vp;
  // The clip rectangle, not the image, gives the pixel size: 500 pixels over 1000 units is 0.5,
  // and the origin (-100, 50) becomes offsets 100 and -50.
  InitViewPort(vp, &painter, 500, 300, 1000, 600, -100, 50);
  EXPECT_DOUBLE_EQ(GetImageScale(vp), 0.5);
  EXPECT_EQ(vp.XOffset, 100);
  EXPECT_EQ(vp.YOffset, -50);
  EXPECT_EQ(ViewPortX(vp, -100), 0);
  EXPECT_EQ(ViewPortY(vp, 50), 300);
  int32_t x = 0, y = 0;
  ScreenToWorld(vp, 100, 100, x, y); // (300 - 100) / 0.5 + 50
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 450);
  SetColors(vp, kRed, kRed);
  // Circle centre (0, 200) maps to pixel ((0 + 100) * 0.5, 300 - (200 - 50) * 0.5) = (50, 225).
  DrawSolidCircle(vp, 0, 200, 20);        // clipped canvas: the general painter calls
  // x (800 + 100) * 0.5 = 450 to 750, y 300 - (500 - 50) * 0.5 = 75 up to 25.
  DrawSolidRect(vp, 800, 500, 1400, 600); // pixels 450..749, 25..74
  painter.end();
  EXPECT_EQ(image.pixel(50, 225), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(490, 50), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(600, 50), qRgb(255, 255, 255)); // outside the clip
}

// Printers and PDF writers get the painter's general calls; replayed onto an
// image they give the picture the raster shortcuts give.
TEST(ViewPort, GeneralCanvasCallsGiveTheSamePicture) {
  // Twelve of each shape kind at growing sizes and widths.
  TID_DrawFileFormat d;
  InitDrawFile(d);
  d.Color = kRed;
  for (int i = 0; i < 12; ++i) {
    const int x = 20 + (i % 4) * 50, y = 20 + (i / 4) * 50;
    AddSolidCircle(d, x, y, 6 + i * 2);
    AddSolidRoundRect(d, x + 20, y, -5 - i, -4, 5 + i, 4);
    AddPolyLine(d, 2 + i, x, y + 20, TPointArray{{0, 0}, {15, 5}, {25, -3}});
    AddSolidRect(d, x, y - 15, -4, -3, 4, 3);
  }
  auto draw = [&](QPainter &painter) {
    TID_ViewPort vp;
    InitViewPort(vp, &painter, 220, 170, 220, 170, 0, 0);
    DrawFile(vp, d);
  };
  QImage direct(220, 170, QImage::Format_RGB32);
  direct.fill(Qt::white);
  {
    QPainter painter(&direct);
    draw(painter);
  }
  // A QPicture records the painter's calls instead of pixels, so drawing into it takes the general
  // path; replaying it onto an image gives pixels to compare.
  QPicture picture;
  {
    QPainter painter(&picture);
    draw(painter);
  }
  QImage replayed(220, 170, QImage::Format_RGB32);
  replayed.fill(Qt::white);
  {
    QPainter painter(&replayed);
    painter.drawPicture(0, 0, picture);
  }
  int lit = 0, differ = 0;
  for (int y = 0; y < 170; ++y)
    for (int x = 0; x < 220; ++x) {
      lit += direct.pixel(x, y) != qRgb(255, 255, 255);
      differ += direct.pixel(x, y) != replayed.pixel(x, y);
    }
  EXPECT_GT(lit, 2000);
  // Differences must stay under 2% of the lit pixels.
  EXPECT_LT(differ * 50, lit) << differ << " of " << lit;
}

// The body of a wide line as the raster fast path samples it, walked edge by
// edge on every row, with the raster engine's round caps at both ends.
QImage ReferenceWideLine(int size, QPoint a, QPoint b, int w) {
  // Builds the rectangle of half width w / 2 along the line's normal, then fills each row between
  // its edge crossings. Example: w 4 from (10, 20) to (50, 20) gives corners at y 22 and 18,
  // crossings at x 10 and 50 on rows 18..21, so columns 10..49 on four rows.
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::white);
  const double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
  const double len = std::hypot(bx - ax, by - ay);
  const double nx = -(by - ay) / len * w / 2.0, ny = (bx - ax) / len * w / 2.0;
  const double px[4] = {ax + nx, bx + nx, bx - nx, ax - nx};
  const double py[4] = {ay + ny, by + ny, by - ny, ay - ny};
  // Each pixel is sampled just before its centre, at 0.5 - 1/64.
  constexpr double kSample = 0.5 - 1.0 / 64;
  for (int y = 0; y < size; ++y) {
    const double yc = y + kSample;
    double xl = 1e300, xr = -1e300;
    for (int e = 0; e < 4; ++e) {
      const double x1 = px[e], y1 = py[e], x2 = px[(e + 1) % 4], y2 = py[(e + 1) % 4];
      // Only edges whose ends straddle the sample row count; level edges are skipped, which also
      // keeps y2 - y1 nonzero below.
      if ((yc < y1) == (yc < y2))
        continue;
      const double x = x1 + (yc - y1) * (x2 - x1) / (y2 - y1);
      xl = std::min(xl, x);
      xr = std::max(xr, x);
    }
    // Rows no edge crosses stay empty.
    if (xl > xr)
      continue;
    for (int x = std::max(int(std::ceil(xl - kSample)), 0);
         x <= std::min(int(std::ceil(xr - kSample)) - 1, size - 1); ++x)
      image.setPixel(x, y, qRgb(255, 0, 0));
  }
  QPainter p(&image);
  QPen pen(QColor(255, 0, 0));
  pen.setWidth(w);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // The caps are the painter's own round-cap points, drawn over the filled body.
  p.drawPoint(a);
  p.drawPoint(b);
  return image;
}

TEST(ViewPort, LevelAndUprightWideLinesAreTheirBodyAndCaps) {
  const int size = 60;
  const QLine lines[] = {{10, 20, 50, 20},  {50, 30, 12, 30}, {25, 5, 25, 55}, {40, 50, 40, 8},
                         {-20, 45, 30, 45}, {30, 70, 30, 40}, {5, 5, 6, 5},    {58, 2, 58, 90}};
  for (const int w : {2, 3, 4, 5, 8, 13}) {
    for (const QLine &l : lines) {
      SCOPED_TRACE(::testing::Message() << "width " << w << " from " << l.x1() << "," << l.y1()
                                        << " to " << l.x2() << "," << l.y2());
      TCanvas ours(size, size);
      SetOverrideWidth(ours.vp, w);
      // Drawing y points up: row r is y = size - r.
      DrawLine(ours.vp, l.x1(), size - l.y1(), l.x2(), size - l.y2());
      // Level and upright lines must match the reference exactly, pixel for pixel.
      EXPECT_EQ(ours.Done(), ReferenceWideLine(size, l.p1(), l.p2(), w));
    }
  }
}

// Shapes repeated across a drawing are written from the pixels the raster
// engine gave them once; the same drawing through a clipped painter (always
// the engine) must give the same picture, for every kind and pen width,
// turned and mirrored, and with shapes running off the image.
TEST(ViewPort, RepeatedShapesGiveTheEnginesPixels) {
  struct TCase {
    const char *Name;
    int32_t Rotate;
    bool Mirror;
    bool Outline;
  };
  // Rotation is in thousandths of a degree: 30000 is 30 degrees.
  const TCase cases[] = {{"plain", 0, false, false},
                         {"turned", 30000, false, false},
                         {"mirrored", 0, true, false},
                         {"outline", 0, false, true}};
  TID_DrawFileFormat d, runs;
  InitDrawFile(d);
  InitDrawFile(runs);
  d.Color = runs.Color = kRed;
  // Each size of shape at several places, some of them off the image.
  for (int copy = 0; copy < 4; ++copy)
    for (int k = 0; k < 24; ++k) {
      // Modular steps spread x over -40..659 and y over -30..489, so some shapes fall partly or
      // wholly off the 640 x 480 image.
      const int x = -40 + (k * 131 + copy * 977) % 700, y = -30 + (k * 71 + copy * 389) % 520;
      // Sizes 3..72, each size placed four times.
      const int s = 3 + k * 3;
      AddArc(d, 1 + k % 9, x, y, s, 0, 0, s);
      AddArc(d, 2 + k % 5, x + 15, y, -s, s / 2, s / 3, -s);
      AddArc(d, 3, x, y + 20, s, 0, s, 0); // full circle
      AddPolygon(d, 1, x + 30, y, TPointArray{{0, 0}, {s, 0}, {s, s}, {0, s}});
      AddPolygon(d, 1, x, y - 30, TPointArray{{0, 0}, {2 * s, s / 3}, {s / 2, s}});
      AddPolygon(d, 1, x - 30, y,
                 TPointArray{{0, 0}, {s, 0}, {s / 2, s / 2}, {s, s}, {0, s}, {s / 3, s / 2}});
      // Thin and wide level and upright runs: each joint's cap is drawn once.
      AddPolyLine(runs, k % 2, x, y + 40, TPointArray{{0, 0}, {s, 0}, {s, s}, {2 * s, s}});
      // These runs go into a separate file so they can be left out when turned.
      AddPolyLine(runs, 2 + k % 7, x + 40, y + 40, TPointArray{{0, 0}, {s, 0}, {s, s}, {0, s}});
    }
  for (const TCase &c : cases) {
    auto draw = [&](QImage &image, bool clipped) {
      image.fill(Qt::white);
      QPainter painter(&image);
      if (clipped)
        painter.setClipRect(image.rect());
      TID_ViewPort vp;
      InitViewPort(vp, &painter, image.width(), image.height(), image.width(), image.height(),
                   0, 0);
      SetRotate(vp, c.Rotate);
      SetMirrorX(vp, c.Mirror);
      if (c.Mirror)
        SetOrigin(vp, image.width(), 0);
      SetOutLineMode(vp, c.Outline);
      for (int pass = 0; pass < 2; ++pass) { // the second pass: every shape seen before
        DrawFile(vp, d);
        // Turned, a wide line's body is the fast path's own sampling (see
        // LevelAndUprightWideLinesAreTheirBodyAndCaps), not the engine's.
        if (c.Rotate == 0)
          DrawFile(vp, runs);
      }
    };
    QImage stamped(640, 480, QImage::Format_RGB32), engine(640, 480, QImage::Format_RGB32);
    draw(stamped, false);
    draw(engine, true);
    int lit = 0, differ = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        lit += engine.pixel(x, y) != qRgb(255, 255, 255);
        differ += stamped.pixel(x, y) != engine.pixel(x, y);
      }
    EXPECT_GT(lit, 5000) << c.Name;
    // The fast path must match the engine exactly, not within a tolerance.
    EXPECT_EQ(differ, 0) << c.Name;
  }
}
