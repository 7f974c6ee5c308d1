/*
 * Checks the geometry helpers with table-driven Google Test cases: vector angles in radians,
 * integer rotation of a point about a centre and its overflow exception, the bounding box of a
 * rotated rectangle, and point-in-box tests with running extents.
 */
#include "UtilGeometry.h"
#include "Checked.h"
#include "ID_Draw.h"

#include <gtest/gtest.h>
#include <numbers>

TEST(UtilGeometry, VectorAngle) {
  const double pi = std::numbers::pi;
  struct Row {
    // The (0,0) row expects 3π/2, and a dx of 0.009 still counts as vertical, giving exactly π/2.
    double dx, dy, angle;
  } rows[] = {{0, 5, pi / 2}, {0, -5, 3 * pi / 2}, {0, 0, 3 * pi / 2}, {-1, 0, pi},
              {1, 1, pi / 4}, {0.009, 1, pi / 2},  {1, -1, -pi / 4}};
  for (const auto &r : rows)
    EXPECT_DOUBLE_EQ(VectorAngle(r.dx, r.dy), r.angle) << r.dx << "," << r.dy;
}

TEST(UtilGeometry, RotateAbout) {
  struct Row {
    // Angles are in thousandths of a degree; the 45000 row rounds 100·cos 45° ≈ 70.7 to 71.
    int32_t angle, cx, cy, x, y, rx, ry;
  } rows[] = {{90000, 0, 0, 10, 0, 0, 10},   {180000, 0, 0, 10, 0, -10, 0},
              {90000, 5, 0, 10, 0, 5, 5},    {270000, 0, 0, 10, 0, 0, -10},
              {45000, 0, 0, 100, 0, 71, 71}, {0, 3, 4, 7, 9, 7, 9},
              {-90000, 0, 0, 0, 10, 10, 0}};
  for (const auto &r : rows) {
    int32_t rx = -1, ry = -1;
    RotateAbout(r.angle, r.cx, r.cy, r.x, r.y, rx, ry);
    EXPECT_EQ(rx, r.rx) << r.angle;
    EXPECT_EQ(ry, r.ry) << r.angle;
  }
  int32_t rx, ry;
  // The centre is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
  EXPECT_THROW(RotateAbout(0, -2147483647 - 1, 0, 1, 0, rx, ry), EIntOverflow);
}

TEST(UtilGeometry, RotatedRectExtentInPlace) {
  TID_Rect r{7, 10, 0, 0, 20}; // corners in any order
  // r is both source and destination; the 90° turn maps x 0..10, y 0..20 to x -20..0, y 0..10, and
  // the first field passes through.
  RotatedRectExtent(90000, 0, 0, r, r);
  EXPECT_EQ(r, (TID_Rect{7, -20, 0, 0, 10}));
  TID_Rect out{};
  RotatedRectExtent(45000, 100, 100, TID_Rect{0, 90, 90, 110, 110}, out);
  EXPECT_EQ(out, (TID_Rect{0, 86, 86, 114, 114}));
}

TEST(UtilGeometry, PointInBoxAndGrow) {
  EXPECT_TRUE(PointInBox(5, 5, 10, 10, 0, 0));
  EXPECT_TRUE(PointInBox(10, 0, 0, 10, 10, 0));
  EXPECT_FALSE(PointInBox(11, 5, 0, 0, 10, 10));
  int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
  GrowMax(5, -5, maxX, maxY);
  GrowMin(5, -5, minX, minY);
  EXPECT_EQ((std::array{maxX, maxY, minX, minY}), (std::array{5, 0, 0, -5}));
}
