#pragma once
// The drilled hole of a through-hole lead as every part of the program takes
// it: the pad builder sizes the pad round it, the view draws it, the decal
// writer writes it and the hole check keeps it inside its pad. It stands at
// the lead's own position, wherever its pad is nudged.

#include "PackageDetails.h"

#include <cstdint>

// A slot runs along X when the lead is wider than tall, else along Y (a
// square lead's slot stands upright, as the view draws it).
bool SlotAlongX(int32_t xSize, int32_t ySize);

// The hole as the line between the centres of its two round ends and its
// width: a plain hole is one point, Drill wide; a slot runs along the lead's
// longer side from one end of it to the other, Drill wide, so it is the
// longer side plus Drill long.
struct TLeadHole {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int32_t Width = 0;

  int32_t Length() const; // end to end, round ends included
  bool AlongX() const { return Y1 == Y2 && X1 != X2; }
};
TLeadHole LeadHole(const TLeadRec &lead);
