#pragma once
// The grid of the package view: the spacing and label of its dots at a
// scale, and the status text of the user grid.

#include "PackageDetails.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The smallest dot spacing a user may set (µm): below it no view shows the dots apart.
constexpr int32_t MinGridDotSpacing = 10;

struct TGridDots {
  int64_t Spacing = 1; // µm, never 0
  QString Label;       // "50 Mil Dots", "0.20 MM Dots"
};

// The user's dot grid when set (and not below the smallest), else a step that keeps the dots apart at
// this scale (pixels per µm). Units "I" count in mils, others in millimetres.
TGridDots GridDotSpacing(const TID_Package &package, double scale);
// "Grid: " and the user grid in mils or millimetres.
QString GridStatusText(const TID_Package &package);

// The places the view's pin names take: a name whose box would run into one
// already taken is left out, so names never overlap.
class TLabelSpace {
public:
  explicit TLabelSpace(int cell) : cell_(cell > 0 ? cell : 1) {}
  // True, and the box taken, when it meets no box taken before.
  bool Take(const QRect &box);

private:
  int Cell(int v) const { return v >= 0 ? v / cell_ : (v - cell_ + 1) / cell_; }
  static int64_t Key(int cx, int cy) { return (int64_t(cx) << 32) ^ uint32_t(cy); }
  int cell_;
  std::unordered_map<int64_t, std::vector<QRect>> taken_;
};
