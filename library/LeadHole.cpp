/*
 * Builds a lead's hole: a point at the lead for plain or SMT leads, else a slot reaching half the
 * longer side each way, rounded down (XSize 101 gives 50 either side).
 */
#include "LeadHole.h"

#include "Checked.h"

#include <algorithm>
#include <cstdlib>

bool SlotAlongX(int32_t xSize, int32_t ySize) {
  return xSize > ySize;
}

int32_t TLeadHole::Length() const {
  // Example: X1 = -50, X2 = 50, Width 20 gives 100 + 20 = 120.
  return CheckedAdd(std::max(std::abs(X2 - X1), std::abs(Y2 - Y1)), Width);
}

TLeadHole LeadHole(const TLeadRec &lead) {
  TLeadHole h;
  h.X1 = h.X2 = lead.XPosition;
  h.Y1 = h.Y2 = lead.YPosition;
  h.Width = lead.Drill;
  if (!lead.Slot || lead.LeadSMT)
    return h;
  if (SlotAlongX(lead.XSize, lead.YSize)) {
    h.X1 = CheckedSub(lead.XPosition, lead.XSize / 2);
    h.X2 = CheckedAdd(lead.XPosition, lead.XSize / 2);
  } else {
    h.Y1 = CheckedSub(lead.YPosition, lead.YSize / 2);
    h.Y2 = CheckedAdd(lead.YPosition, lead.YSize / 2);
  }
  return h;
}
