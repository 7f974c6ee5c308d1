#pragma once
// The package body in the Outline layer (rectangle with a pin-1 notch,
// chamfer or corner line by style, or a round body), the pin-1 dot, and the
// courtyard: the box the package occupies with its spacing.

#include "PackEditState.h"

#include <QString>
#include <cstdint>

// Body box in package coordinates.
struct TBodyBox {
  int32_t XMin = 0;
  int32_t YMin = 0;
  int32_t XMax = 0;
  int32_t YMax = 0;
};

// Rebuilds the Outline layer from the leads of group 0 (not when locked).
void BuildOutline(TPackEditState &ed);
void AddRectBody(TPackEditState &ed, const TBodyBox &box);
void AddRoundBody(TPackEditState &ed, const TBodyBox &box);
void AddPin1Dot(TPackEditState &ed);

// Recomputes the layer extents, the courtyard fields and their captions.
void CalcCourtyard(TPackEditState &ed);
// The courtyard's width and height as its labels show them ("5.45 mm").
QString CourtyardWidthText(const TID_Package &package);
QString CourtyardHeightText(const TID_Package &package);
