#pragma once
// Small plane-geometry helpers shared by the drawing engine, the job state and
// the package code. Angles in thousandths of a degree turn counter-clockwise
// (y pointing up).

#include <cstdint>

struct TID_Rect;

// Direction of the vector (dx, dy) in radians (atan2); a vector with |dx|
// below 0.01 is taken as straight up (pi/2) when dy > 0, else straight down
// (3pi/2).
double VectorAngle(double dx, double dy);

// (x, y) turned by angle (thousandths of a degree) about (cx, cy). The sine
// and cosine of the last angle are cached for all callers (the view port's
// RotatePoint goes through here too): long runs of points share one angle.
// Overflow of the 32-bit coordinates throws.
void RotateAbout(int32_t angle, int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t &rx,
                 int32_t &ry);

// Bounding box of r (normalised first) turned by angle about (cx, cy).
// out.numMod is left alone; out may be r itself.
void RotatedRectExtent(int32_t angle, int32_t cx, int32_t cy, const TID_Rect &r, TID_Rect &out);

// The point lies in the box of the two corners (any order), borders included.
bool PointInBox(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Raise the maxima / lower the minima to the point.
void GrowMax(int32_t x, int32_t y, int32_t &maxX, int32_t &maxY);
void GrowMin(int32_t x, int32_t y, int32_t &minX, int32_t &minY);
