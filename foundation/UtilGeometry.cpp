/*
 * Turns points and rectangles about a centre by angles in thousandths of a degree, finds a
 * vector's direction, and tests and widens boxes. RotateAbout keeps the sine and cosine of the
 * last angle in file-wide state that every call reads and may replace, so a run of points turned
 * by one angle costs one trigonometry evaluation; RotatedRectExtent turns each corner through it.
 */
#include "UtilGeometry.h"

#include "Checked.h"
#include "ID_Draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double VectorAngle(double dx, double dy) {
  // Near-vertical vectors skip atan2 and give pi/2 or 3pi/2, while atan2 elsewhere gives (-pi,
  // pi]; dy of exactly 0 counts as down.
  if (std::fabs(dx) < 0.01)
    return dy > 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  return std::atan2(dy, dx);
}

namespace {
// One cache for every caller: drawings are turned point by point with one
// angle, so the sine and cosine are computed once per run.
int32_t lastAngle = 0;
double lastSin = 0.0;
double lastCos = 1.0;
} // namespace

void RotateAbout(int32_t angle, int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t &rx,
                 int32_t &ry) {
  // The cache starts at angle 0 with sine 0 and cosine 1, so it is right before any call. Example:
  // 90000 gives phi = pi/2, turning (10, 0) about (0, 0) to (0, 10).
  if (angle != lastAngle) {
    const double phi = angle / 1000.0 * 2 * std::numbers::pi / 360.0;
    lastSin = std::sin(phi);
    lastCos = std::cos(phi);
    lastAngle = angle;
  }
  const double dx = CheckedSub(x, cx);
  const double dy = CheckedSub(y, cy);
  const int32_t nx = CheckedAdd(cx, RoundToInt(dx * lastCos - dy * lastSin));
  const int32_t ny = CheckedAdd(cy, RoundToInt(dx * lastSin + dy * lastCos));
  rx = nx;
  ry = ny;
}

void RotatedRectExtent(int32_t angle, int32_t cx, int32_t cy, const TID_Rect &r, TID_Rect &out) {
  TID_Rect n = r;
  n.Normalise();
  // Corners relative to the centre are turned about the origin and shifted back; reading only the
  // copy n lets out alias r.
  const int32_t xs[2] = {CheckedSub(n.Left, cx), CheckedSub(n.Right, cx)};
  const int32_t ys[2] = {CheckedSub(n.Bot, cy), CheckedSub(n.Top, cy)};
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool first = true;
  for (int32_t x : xs)
    for (int32_t y : ys) {
      int32_t px, py;
      RotateAbout(angle, 0, 0, x, y, px, py);
      if (first) {
        minX = maxX = px;
        minY = maxY = py;
        first = false;
      }
      GrowMin(px, py, minX, minY);
      GrowMax(px, py, maxX, maxY);
    }
  out.Left = CheckedAdd(minX, cx);
  out.Bot = CheckedAdd(minY, cy);
  out.Right = CheckedAdd(maxX, cx);
  out.Top = CheckedAdd(maxY, cy);
}

bool PointInBox(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
         y <= std::max(y1, y2);
}

void GrowMax(int32_t x, int32_t y, int32_t &maxX, int32_t &maxY) {
  if (x > maxX)
    maxX = x;
  if (y > maxY)
    maxY = y;
}

void GrowMin(int32_t x, int32_t y, int32_t &minX, int32_t &minY) {
  if (x < minX)
    minX = x;
  if (y < minY)
    minY = y;
}
