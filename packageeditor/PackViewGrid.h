#pragma once
// The grid of the package view: the spacing and label of its dots at a
// scale, and the status text of the user grid.

#include "PackageDetails.h"

#include <QString>
#include <cstdint>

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
