// Draw files: copying records and drawings, and finding the shape nearest a
// point. Kept apart from ID_DrawFile.cpp because a bad record is reported
// to the user, which needs the windows.

#include "Checked.h"
#include "ID_Draw.h"
#include "Messages.h"

#include <algorithm>
#include <cstdint>

// The target keeps its own Selected flag. The copy is made even when the message about a list that
// disagrees with XYCount is shown.
void CopyRec(const TID_DrawRecord &source, TID_DrawRecord &target) {
  if (&source == &target)
    return;
  const bool selected = target.Selected;
  target = source;
  target.Selected = selected;
  if (size_t(source.XYCount) != source.XYList.size() || source.XYCount < 0)
    ShowMessage(QStringLiteral("Bad Rec in CopyRec"));
}

// The target's shapes are discarded. The extent and colour are copied rather than recalculated.
// Deleted shapes are copied too, and slots are added as needed.
void CopyDrawFile(const TID_DrawFileFormat &source, TID_DrawFileFormat &target) {
  if (&source == &target)
    return;
  InitDrawFile(target);
  target.XMin = source.XMin;
  target.YMin = source.YMin;
  target.XMax = source.XMax;
  target.YMax = source.YMax;
  target.Color = source.Color;
  for (int32_t i = 0; i < source.ShapeCount; ++i) {
    CopyRec(source.Shapes.at(size_t(i)), NextDrawSlot(target));
    CommitDrawSlot(target);
  }
}

// F.Distance is not reset here. A negative value means nothing found yet, so the caller must set
// it before the search. Distances are squared, and on a tie the first candidate found is kept.
void FindNearestShape(const TID_DrawFileFormat &drawing, int32_t X, int32_t Y, TID_FindRec &F) {
  F.ShapeID = -1;
  F.FindXY = -1;
  F.FindType = TID_FindItemType::None;
  auto consider = [&](int32_t i, int64_t px, int64_t py, TID_FindItemType type, int32_t xy) {
    // Squares of far-off points would not fit 64 bits; they are simply far.
    const __int128 dx = px - X, dy = py - Y;
    const __int128 square = dx * dx + dy * dy;
    const int64_t dist = square > INT64_MAX ? INT64_MAX : int64_t(square);
    if (F.Distance >= 0 && dist >= F.Distance)
      return;
    F.Distance = dist;
    F.ShapeID = i;
    F.ItemPnt = {CheckedToInt(px), CheckedToInt(py)};
    F.FindType = type;
    F.FindXY = xy;
  };
  for (int32_t i = 0; i < drawing.ShapeCount; ++i) {
    const TID_DrawRecord &s = drawing.Shapes.at(size_t(i));
    if (s.Hidden)
      continue;
    const bool arc = s.GraphicType == TID_GraphicType::ArcPoints;
    // Every visible shape's origin is a candidate, and for an arc it counts as its centre. Only
    // polylines add their vertices and the midpoints of their parts. FindXY is the index of the x
    // value in the list.
    consider(i, s.X, s.Y, arc ? TID_FindItemType::ArcCenter : TID_FindItemType::None, -1);
    if (s.GraphicType != TID_GraphicType::PolyLine)
      continue;
    const int32_t points = int32_t(s.UsedValues() / 2);
    for (int32_t j = 0; j < points; ++j) {
      const int64_t x = s.XYList[size_t(2 * j)], y = s.XYList[size_t(2 * j + 1)];
      consider(i, s.X + x, s.Y + y, TID_FindItemType::Vertex, 2 * j);
      if (j >= 1) {
        const int64_t px = s.XYList[size_t(2 * j - 2)], py = s.XYList[size_t(2 * j - 1)];
        consider(i, s.X + (px + x) / 2, s.Y + (py + y) / 2, TID_FindItemType::MidPoint, 2 * j - 2);
      }
    }
  }
  // The found record is copied out, keeping F.Shape's own Selected flag.
  if (F.ShapeID >= 0)
    CopyRec(drawing.Shapes[size_t(F.ShapeID)], F.Shape);
}
