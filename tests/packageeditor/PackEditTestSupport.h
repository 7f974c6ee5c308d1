#pragma once
// Helpers for the package-geometry tests: a fresh editor state, groups and
// what the regeneration (RegeneratePackage) made, without the window.

#include "LeadGen.h"
#include "PackEditState.h"
#include "PackPipeline.h"
#include "PackOutline.h"
#include "PackShapes.h"
#include "PadRules.h"

#include <QStringList>
#include <ostream>
#include <vector>

namespace PackTest {

// A default package whose group 0 is set up by the caller.
inline TPackEditState NewState() {
  TPackEditState ed;
  InitPackage(ed.CurPackage);
  ed.CurPackage.LeadGroups[0].DefaultToe = dtAuto;
  ed.CurPackage.CenterWidth = 0; // no centre pin unless a test asks for one
  ed.CurPackage.CenterHeight = 0;
  ed.CurLG = 0;
  return ed;
}

// A surface-mount group of the given style and counts (lengths in µm).
inline void SetGroup(TLeadGroupRec &g, TLeadArrayStype shape, int32_t pins, int32_t rows,
                     int32_t pitch, int32_t rowPitch, int32_t xSize, int32_t ySize) {
  g.Shape = shape;
  g.PinCount = pins;
  g.RowCount = rows;
  g.PinPitch = pitch;
  g.RowPitch = rowPitch;
  g.ColPitch = rowPitch;
  g.XSize = xSize;
  g.YSize = ySize;
  g.PinLeadAlign = laCenter;
  g.RowLeadAlign = laCenter;
}

inline QStringList Names(const TID_Package &pkg) {
  QStringList names;
  for (const TLeadRec &l : pkg.Leads)
    names << l.Name;
  return names;
}

struct TXY {
  int32_t X;
  int32_t Y;
  friend bool operator==(const TXY &, const TXY &) = default;
};

inline void PrintTo(const TXY &p, std::ostream *os) {
  *os << "(" << p.X << ", " << p.Y << ")";
}

inline std::vector<TXY> Positions(const TID_Package &pkg) {
  std::vector<TXY> xy;
  for (const TLeadRec &l : pkg.Leads)
    xy.push_back({l.XPosition, l.YPosition});
  return xy;
}

} // namespace PackTest
