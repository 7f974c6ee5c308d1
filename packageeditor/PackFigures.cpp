/*
 * Builds and edits the carried figure of the package view. Each routine reads or changes the
 * TPackPick item: its shape, its pair index FindXY and its pick offset. When a figure is finished
 * it is copied into the package's Outline, Pads, Paste or Pins layer. FindXY is the index of the
 * pair being moved, and -2 before the first click of a new figure; FigureFollowCursor moves that
 * pair on each cursor refresh and the click routines advance it. Outline figures taken from the
 * layer stay there marked Deleted while carried and are written back by index. Storing an outline
 * figure sets OutlineLock, which keeps BuildOutline from regenerating the outline.
 */
#include "PackFigures.h"

#include "Checked.h"
#include "PadRules.h"
#include "UtilGeometry.h"

#include <cmath>

namespace {

// Sets the pair at index, x at index and y at index+1, growing the list when needed. XYCount only
// ever rises here, so moving an earlier pair keeps the later ones. A negative index, as FindXY is
// before a first click, does nothing.
void SetPoint(TID_DrawRecord &s, int index, int32_t x, int32_t y) {
  if (index < 0)
    return;
  if (s.XYList.size() < size_t(index + 2))
    s.XYList.resize(size_t(index + 2));
  s.XYList[size_t(index)] = NonZero(x);
  s.XYList[size_t(index + 1)] = NonZero(y);
  s.XYCount = std::max(s.XYCount, index + 2);
}

// Values beyond the used count are dropped first, so the new pair lands right after the last used
// one: with XYCount 4 it is written at 4 and 5 and XYCount becomes 6.
void AppendPoint(TID_DrawRecord &s, int32_t x, int32_t y) {
  s.XYList.resize(size_t(s.UsedValues()));
  SetPoint(s, int(s.XYList.size()), x, y);
}

// A copy goes into the layer, shown and with its extent computed; the carried shape stays as it is
// for the caller to reset.
void StoreInOutline(TPackEditState &ed, TPackPick &pick) {
  TID_DrawRecord figure = pick.Item.Shape;
  figure.Deleted = false;
  figure.Hidden = false;
  CalcShapeExtent(figure);
  AddShape(ed.CurPackage.Outline, figure);
  ed.CurPackage.OutlineLock = true;
  ed.PackageChanged = true;
}

// A closed figure ends on its first point.
bool IsClosedFigure(const TID_DrawRecord &s) {
  // At least three points (six values) are needed before the last pair can count as a return to
  // the first.
  const size_t n = s.UsedValues();
  return s.GraphicType == TID_GraphicType::PolyLine && n >= 6 && s.XYList[0] == s.XYList[n - 2] &&
         s.XYList[1] == s.XYList[n - 1];
}

// After point index moved: its twin at the other end of a closed figure follows.
void KeepClosed(TID_DrawRecord &s, int index) {
  // Only the first and last pairs have a twin; any other index leaves the list unchanged.
  const int n = int(s.UsedValues());
  if (index == 0) {
    s.XYList[size_t(n - 2)] = s.XYList[0];
    s.XYList[size_t(n - 1)] = s.XYList[1];
  } else if (index == n - 2) {
    s.XYList[0] = s.XYList[size_t(n - 2)];
    s.XYList[1] = s.XYList[size_t(n - 1)];
  }
}

// Bounds check for a shape index of the Outline layer; the -1 of a new figure fails it.
bool OutlineIndex(const TPackEditState &ed, int id) {
  return id >= 0 && id < ed.CurPackage.Outline.UsedShapes();
}

} // namespace

void SetupNewFigure(TPackEditState &ed, TPackPick &pick, int mode) {
  TID_FindRec &f = pick.Item;
  // ShapeID -1 marks a figure not taken from a layer; FindXY -2 means no click yet, which
  // ArcInsertClick and FigureFollowCursor test for.
  f.ShapeID = -1;
  f.FindXY = -2;
  f.Shape.Clear();
  f.Shape.Width = ed.CurPackage.LineWidth;
  pick.PickOffsetX = pick.PickOffsetY = 0;
  ed.EditMode = mode;
  if (mode == emInsertCircle) {
    f.Shape.GraphicType = TID_GraphicType::ArcPoints;
    // Both ends at (100, 0) relative to the centre make a full circle of radius 100 that follows
    // the cursor until the first click.
    f.Shape.XYList = {100, 0, 100, 0};
    f.Shape.XYCount = 4;
    f.FindType = TID_FindItemType::None;
  } else {
    f.Shape.GraphicType = TID_GraphicType::PolyLine;
    f.FindType = TID_FindItemType::Vertex;
  }
}

void SetArcChord(TArcChord &c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The direction from end 2 to end 1; its sine and cosine let ArcThroughPoint measure a point's
  // distance from the chord.
  const double a = VectorAngle(double(x1) - x2, double(y1) - y2);
  // The middle is summed in 64 bits, so two large coordinates cannot overflow before halving.
  c.MidX = CheckedToInt((int64_t(x1) + x2) / 2);
  c.MidY = CheckedToInt((int64_t(y1) + y2) / 2);
  c.X1 = CheckedSub(x1, c.MidX);
  c.Y1 = CheckedSub(y1, c.MidY);
  c.X2 = CheckedSub(x2, c.MidX);
  c.Y2 = CheckedSub(y2, c.MidY);
  c.Sin = std::sin(a);
  c.Cos = std::cos(a);
  const double dx = double(x1) - x2, dy = double(y1) - y2;
  // Q is the square of half the chord length: ends 200 apart give Q = 10000.
  c.Q = (dx * dx + dy * dy) / 4.0;
}

void ArcThroughPoint(const TArcChord &c, int32_t px, int32_t py, TID_DrawRecord &arc) {
  // Signed distance of the point from the chord line: its offset from the middle crossed with the
  // unit direction (Cos, Sin). The sign tells which side the point is on.
  const double o = (double(py) - c.MidY) * c.Cos - (double(px) - c.MidX) * c.Sin;
  int32_t v = 0, u = 0;
  // Within 10 units of the chord the centre stays at the chord middle, a half circle, instead of
  // dividing by a near-zero height.
  if (std::fabs(o) >= 10.0) {
    // Distance from the chord middle to the centre for an arc of height o over half chord sqrt(Q);
    // the radius is w + o. Q = 10000 and o = 50 give w = 75 and radius 125. o = 100 gives w = 0, a
    // half circle. o = 200 gives w = -75, with the centre on the point's side.
    const double w = (c.Q - o * o) / (2.0 * o);
    // The centre moves perpendicular to the chord, away from the point's side when w is positive.
    v = RoundToInt(c.Sin * w);
    u = RoundToInt(-c.Cos * w);
  }
  arc.GraphicType = TID_GraphicType::ArcPoints;
  arc.X = CheckedAdd(c.MidX, v);
  arc.Y = CheckedAdd(c.MidY, u);
  // Ends relative to the centre; the first is where the arc starts.
  const int32_t e1x = CheckedSub(c.X1, v), e1y = CheckedSub(c.Y1, u);
  const int32_t e2x = CheckedSub(c.X2, v), e2y = CheckedSub(c.Y2, u);
  // Swapping the ends by the side of the point keeps the arc running through that side.
  if (o > 0)
    arc.XYList = {e1x, e1y, e2x, e2y};
  else
    arc.XYList = {e2x, e2y, e1x, e1y};
  arc.XYCount = 4;
}

void FigureFollowCursor(TPackEditState &ed, TPackPick &pick) {
  TID_FindRec &f = pick.Item;
  TID_DrawRecord &s = f.Shape;
  const int32_t cx = pick.CursorX, cy = pick.CursorY;
  // In polygon entry the offset holds minus the shape's reference point (BeginPolygonEntry), so
  // the cursor becomes a point relative to the shape.
  if (pick.PolygonEntry && f.FindXY >= 0) {
    SetPoint(s, f.FindXY, CheckedAdd(cx, pick.PickOffsetX), CheckedAdd(cy, pick.PickOffsetY));
    return;
  }
  switch (ed.EditMode) {
  case emInsertCircle:
    // Before the first click the whole circle follows the cursor at radius 100. Afterwards the
    // centre stays put and the radius is the cursor's distance from it.
    if (f.FindXY < 0) {
      s.X = cx;
      s.Y = cy;
      s.XYList = {100, 0, 100, 0};
      s.XYCount = 4;
    } else {
      const int32_t r = RoundToInt(std::hypot(double(cx) - s.X, double(cy) - s.Y));
      s.XYList = {r, 0, r, 0};
      s.XYCount = 4;
    }
    break;
  case emInsertArc:
    // After the first arc click the chord's second end follows the cursor while the figure is
    // still a two-point polyline. After the second click it is an arc, recomputed through the
    // cursor.
    if (f.FindXY > -2) {
      if (s.GraphicType == TID_GraphicType::PolyLine)
        SetPoint(s, f.FindXY, CheckedSub(cx, s.X), CheckedSub(cy, s.Y));
      else
        ArcThroughPoint(pick.Chord, cx, cy, s);
    }
    break;
  case emOutline:
  case emInsertOutline:
    if (pick.PolygonEntry)
      break;
    // A carried arc or circle moves whole by its reference point.
    if (s.GraphicType == TID_GraphicType::ArcPoints) {
      s.X = cx;
      s.Y = cy;
      break;
    }
    {
      // Tested before moving, as moving an end would break the equality that marks the figure
      // closed.
      const bool closed = IsClosedFigure(s);
      // A picked segment middle moves the whole segment in parallel: its ends sit at the cursor
      // minus and plus the pick offset, half the segment vector. Segment (0,0)-(200,0) gives
      // offset (-100,0). Cursor (50,30) with reference (0,0) then puts the far end at (150,30) and
      // the near end at (-50,30).
      if (f.FindType == TID_FindItemType::MidPoint) {
        SetPoint(s, f.FindXY + 2, CheckedSub(CheckedSub(cx, pick.PickOffsetX), s.X),
                 CheckedSub(CheckedSub(cy, pick.PickOffsetY), s.Y));
        if (closed)
          KeepClosed(s, f.FindXY + 2);
      }
      // A vertex moves with the cursor plus its pick offset, stored relative to the reference
      // point.
      if (f.FindXY >= 0 &&
          (f.FindType == TID_FindItemType::Vertex || f.FindType == TID_FindItemType::MidPoint)) {
        SetPoint(s, f.FindXY, CheckedSub(CheckedAdd(cx, pick.PickOffsetX), s.X),
                 CheckedSub(CheckedAdd(cy, pick.PickOffsetY), s.Y));
        if (closed)
          KeepClosed(s, f.FindXY);
      }
    }
    break;
  default:
    break;
  }
}

void AddOutlinePoint(TPackEditState &ed, TPackPick &pick) {
  ed.PackageChanged = true;
  TID_FindRec &f = pick.Item;
  TID_DrawRecord &s = f.Shape;
  // On the first click the reference point is the current lead group's offset, or 0 without a
  // group. Two pairs are written: the fixed start and one that follows the cursor.
  if (f.FindXY < 0) {
    s.X = ed.HasGroup(ed.CurLG) ? ed.Group().XOffset : 0;
    s.Y = ed.HasGroup(ed.CurLG) ? ed.Group().YOffset : 0;
    s.XYList.clear();
    s.XYCount = 0;
    AppendPoint(s, CheckedSub(pick.CursorX, s.X), CheckedSub(pick.CursorY, s.Y));
  }
  // Each click fixes the moving point where it is and appends a new pair at the cursor, which
  // FindXY then moves.
  AppendPoint(s, CheckedSub(pick.CursorX, s.X), CheckedSub(pick.CursorY, s.Y));
  f.FindXY = s.XYCount - 2;
}

void RemoveLastPoint(TPackPick &pick) {
  TID_DrawRecord &s = pick.Item.Shape;
  // With fewer than two points nothing is removed, so one point always remains.
  if (s.XYCount < 4)
    return;
  s.XYCount -= 2;
  s.XYList.resize(size_t(s.UsedValues()));
  // FindXY follows the removed pair back but never below the first pair.
  pick.Item.FindXY = std::max(pick.Item.FindXY - 2, 0);
}

void FinishOutlinePolyline(TPackEditState &ed, TPackPick &pick) {
  TID_DrawRecord &s = pick.Item.Shape;
  const int n = int(s.UsedValues());
  // The double-click's second click appended a pair on the same spot as the last one; it is
  // dropped when more than two points remain.
  if (s.GraphicType == TID_GraphicType::PolyLine && n > 4 && s.XYList[size_t(n - 2)] ==
      s.XYList[size_t(n - 4)] && s.XYList[size_t(n - 1)] == s.XYList[size_t(n - 3)]) {
    s.XYCount -= 2;
    s.XYList.resize(size_t(s.XYCount));
  }
  // Lines of fewer than two points are discarded rather than stored.
  if (s.UsedValues() >= 4)
    StoreInOutline(ed, pick);
  // Drawing goes on with the next polyline until Escape.
  SetupNewFigure(ed, pick, emInsertOutline);
}

bool ArcInsertClick(TPackEditState &ed, TPackPick &pick) {
  ed.PackageChanged = true;
  TID_FindRec &f = pick.Item;
  TID_DrawRecord &s = f.Shape;
  // First click: a two-point polyline at the cursor starts the chord, and its second end (FindXY
  // 2) follows the cursor.
  if (f.FindXY == -2) {
    f.ShapeID = -1;
    s.Width = ed.CurPackage.LineWidth;
    s.GraphicType = TID_GraphicType::PolyLine;
    s.X = ed.HasGroup(ed.CurLG) ? ed.Group().XOffset : 0;
    s.Y = ed.HasGroup(ed.CurLG) ? ed.Group().YOffset : 0;
    s.XYList.clear();
    s.XYCount = 0;
    AppendPoint(s, CheckedSub(pick.CursorX, s.X), CheckedSub(pick.CursorY, s.Y));
    AppendPoint(s, CheckedSub(pick.CursorX, s.X), CheckedSub(pick.CursorY, s.Y));
    f.FindXY = 2;
    return false;
  }
  // Second click: the chord's second end is fixed and the chord is measured in absolute
  // coordinates. The figure then turns into an arc; the cursor lies on the chord, so it starts as
  // a half circle.
  if (s.GraphicType == TID_GraphicType::PolyLine) {
    SetPoint(s, 2, CheckedSub(pick.CursorX, s.X), CheckedSub(pick.CursorY, s.Y));
    const int32_t x1 = CheckedAdd(s.X, s.XYList[0]), y1 = CheckedAdd(s.Y, s.XYList[1]);
    const int32_t x2 = CheckedAdd(s.X, s.XYList[2]), y2 = CheckedAdd(s.Y, s.XYList[3]);
    SetArcChord(pick.Chord, x1, y1, x2, y2);
    ArcThroughPoint(pick.Chord, pick.CursorX, pick.CursorY, s);
    return false;
  }
  // Third click: the arc through the cursor is stored and editing returns to outline mode.
  ArcThroughPoint(pick.Chord, pick.CursorX, pick.CursorY, s);
  StoreInOutline(ed, pick);
  ed.EditMode = emOutline;
  return true;
}

bool CircleInsertClick(TPackEditState &ed, TPackPick &pick) {
  TID_FindRec &f = pick.Item;
  TID_DrawRecord &s = f.Shape;
  // First click fixes the centre at the cursor with radius 0; FindXY 0 lets FigureFollowCursor
  // size the radius.
  if (f.FindXY < 0) {
    f.ShapeID = -1;
    s.Width = ed.CurPackage.LineWidth;
    s.Deleted = false;
    s.GraphicType = TID_GraphicType::ArcPoints;
    s.X = pick.CursorX;
    s.Y = pick.CursorY;
    f.FindXY = 0;
    s.XYList = {0, 0, 0, 0};
    s.XYCount = 4;
    return false;
  }
  // Second click takes the radius from the cursor, then stores the circle.
  FigureFollowCursor(ed, pick);
  StoreInOutline(ed, pick);
  ed.EditMode = emOutline;
  return true;
}

bool PickOutlineItem(TPackEditState &ed, TPackPick &pick, int32_t x, int32_t y) {
  TID_DrawFileFormat &o = ed.CurPackage.Outline;
  // Figures hidden earlier are shown again before the search, so any of them can be picked.
  for (int i = 0; i < o.UsedShapes(); ++i)
    o.Shapes[size_t(i)].Hidden = false;
  TID_FindRec &f = pick.Item;
  f.Distance = -1;
  FindNearestShape(o, x, y, f);
  if (f.ShapeID < 0)
    return false;
  // The layer's shape is only marked deleted while its copy is carried; UnhideOutlineItem or
  // DropOutlineItem undo that by index.
  o.Shapes[size_t(f.ShapeID)].Deleted = true;
  f.Shape.Deleted = false;
  pick.PickOffsetX = pick.PickOffsetY = 0;
  // The offset is half the vector from the segment's second end to its first, read only when that
  // second end exists. FigureFollowCursor uses it to keep the segment's middle on the cursor.
  if (f.FindType == TID_FindItemType::MidPoint && f.FindXY >= 0 &&
      f.Shape.UsedValues() >= size_t(f.FindXY + 4)) {
    const auto &p = f.Shape.XYList;
    pick.PickOffsetX = (p[size_t(f.FindXY)] - p[size_t(f.FindXY + 2)]) / 2;
    pick.PickOffsetY = (p[size_t(f.FindXY + 1)] - p[size_t(f.FindXY + 3)]) / 2;
  }
  return true;
}

void UnhideOutlineItem(TPackEditState &ed, const TPackPick &pick) {
  if (OutlineIndex(ed, pick.Item.ShapeID))
    ed.CurPackage.Outline.Shapes[size_t(pick.Item.ShapeID)].Deleted = false;
}

void DropOutlineItem(TPackEditState &ed, TPackPick &pick) {
  const int id = pick.Item.ShapeID;
  if (OutlineIndex(ed, id)) {
    // The carried copy replaces the layer's shape at the same index, so the order of figures in
    // the outline is kept.
    TID_DrawRecord s = pick.Item.Shape;
    s.Deleted = false;
    CalcShapeExtent(s);
    ed.CurPackage.Outline.Shapes[size_t(id)] = s;
  }
  // The carried points are cleared even when the index is out of range.
  pick.Item.Shape.XYList.clear();
  pick.Item.Shape.XYCount = 0;
  ed.CurPackage.OutlineLock = true;
  ed.PackageChanged = true;
}

void DeleteOutlineItem(TPackEditState &ed, TPackPick &pick) {
  TID_DrawFileFormat &o = ed.CurPackage.Outline;
  const int id = pick.Item.ShapeID;
  if (OutlineIndex(ed, id)) {
    TID_DrawRecord s = o.Shapes[size_t(id)];
    // A picked vertex inside the point list is removed alone, and the shape's pair count drops by
    // one.
    if (pick.Item.FindType == TID_FindItemType::Vertex && s.UsedValues() >= 3 &&
        pick.Item.FindXY >= 0 && size_t(pick.Item.FindXY + 2) <= s.UsedValues()) {
      s.XYList.resize(s.UsedValues());
      s.XYList.erase(s.XYList.begin() + pick.Item.FindXY, s.XYList.begin() + pick.Item.FindXY + 2);
      s.XYCount -= 2;
      s.Deleted = false;
      CalcShapeExtent(s);
      o.Shapes[size_t(id)] = s;
    } else {
      // Also a figure picked at its reference point: it goes, not hidden.
      DeleteShape(o, id);
    }
  }
  ed.CurPackage.OutlineLock = true;
  ed.PackageChanged = true;
}

void InsertOutlineCorner(TPackEditState &ed, TPackPick &pick) {
  TID_FindRec &f = pick.Item;
  if (!OutlineIndex(ed, f.ShapeID))
    return;
  // The carried copy is reloaded from the layer, so any unstored movement is discarded before the
  // corner goes in.
  f.Shape = ed.CurPackage.Outline.Shapes[size_t(f.ShapeID)];
  f.Shape.Deleted = false;
  if (f.FindType != TID_FindItemType::MidPoint || f.FindXY < 0 ||
      f.Shape.UsedValues() < size_t(f.FindXY + 4))
    return;
  auto &p = f.Shape.XYList;
  p.resize(f.Shape.UsedValues());
  // The new corner goes at the integer middle of the picked segment: (0,0)-(200,100) gets
  // (100,50). It is inserted after the segment's first end.
  const int32_t x = (p[size_t(f.FindXY)] + p[size_t(f.FindXY + 2)]) / 2;
  const int32_t y = (p[size_t(f.FindXY + 1)] + p[size_t(f.FindXY + 3)]) / 2;
  p.insert(p.begin() + f.FindXY + 2, {x, y});
  f.Shape.XYCount += 2;
  // The carried item now drags the new corner as a vertex, directly under the cursor.
  f.FindXY += 2;
  f.FindType = TID_FindItemType::Vertex;
  pick.PickOffsetX = pick.PickOffsetY = 0;
}

void BeginPolygonEntry(TPackPick &pick) {
  TID_DrawRecord &s = pick.Item.Shape;
  s.GraphicType = TID_GraphicType::PolyLine;
  // Starts with one point at the reference point. The pick offset of minus the reference point
  // turns the cursor's absolute position into coordinates relative to it.
  s.XYList = {0, 0};
  s.XYCount = 2;
  s.Width = 0;
  s.Deleted = false;
  pick.Item.FindXY = 0;
  pick.Item.FindType = TID_FindItemType::Vertex;
  pick.PickOffsetX = -s.X;
  pick.PickOffsetY = -s.Y;
}

void AddPolygonPoint(TPackPick &pick) {
  TID_DrawRecord &s = pick.Item.Shape;
  const size_t n = s.UsedValues();
  // The last point is copied, fixing it where the cursor left it, and the copy becomes the point
  // that follows the cursor. An empty list starts at (0, 0).
  const int32_t x = n >= 2 ? s.XYList[n - 2] : 0, y = n >= 2 ? s.XYList[n - 1] : 0;
  s.XYList.resize(n);
  s.XYList.push_back(x);
  s.XYList.push_back(y);
  s.XYCount = int32_t(n + 2);
  pick.Item.FindXY = int32_t(n);
}

TPolygonResult FinishPolygon(TPackEditState &ed, TPackPick &pick) {
  TID_DrawRecord s = pick.Item.Shape;
  // The carried item is emptied before any check, so a refused polygon must be entered again.
  pick.Item.Shape.XYList.clear();
  pick.Item.Shape.XYCount = 0;
  s.XYList.resize(s.UsedValues());
  // The last pair is the one following the cursor and is not part of the polygon.
  if (s.XYList.size() >= 2)
    s.XYList.resize(s.XYList.size() - 2);
  s.XYCount = int32_t(s.XYList.size());
  // Three points are the fewest accepted.
  if (s.XYCount < 6)
    return TPolygonResult::TooFewPoints;
  TID_Package &p = ed.CurPackage;
  // ShapeID carries the lead index here.
  const int lead = pick.Item.ShapeID;
  if (lead < 0 || lead >= int(p.Leads.size()))
    return TPolygonResult::NoGroup;
  const size_t n = s.XYList.size();
  // The last pair is overwritten with the first, so the figure always closes.
  s.XYList[n - 2] = s.XYList[0];
  s.XYList[n - 1] = s.XYList[1];
  s.GraphicType = TID_GraphicType::PolyLine;
  int32_t xMin = s.XYList[0], xMax = xMin, yMin = s.XYList[1], yMax = yMin;
  for (size_t i = 0; i + 1 < n; i += 2) {
    xMin = std::min(xMin, s.XYList[i]);
    xMax = std::max(xMax, s.XYList[i]);
    yMin = std::min(yMin, s.XYList[i + 1]);
    yMax = std::max(yMax, s.XYList[i + 1]);
  }
  // Points are shifted so the bounding box is centred on 0, and the shift is added to the
  // reference point, leaving the absolute shape in place. x from 0 to 400 and y from 0 to 200 give
  // t = 200 and u = 100, and (0,0) becomes (-200,-100).
  const int32_t t = CheckedToInt((int64_t(xMin) + xMax) / 2);
  const int32_t u = CheckedToInt((int64_t(yMin) + yMax) / 2);
  for (size_t i = 0; i + 1 < n; i += 2) {
    s.XYList[i] = CheckedSub(s.XYList[i], t);
    s.XYList[i + 1] = CheckedSub(s.XYList[i + 1], u);
  }
  s.GraphicType = TID_GraphicType::Polygon;
  TLeadRec &l = p.Leads[size_t(lead)];
  if (l.GroupNumber < 0 || l.GroupNumber >= int(p.LeadGroups.size()))
    return TPolygonResult::NoGroup;
  const TLeadGroupRec &g = p.LeadGroups[size_t(l.GroupNumber)];
  switch (ed.EditMode) {
  case emPads:
    // The pad position is stored relative to the lead group's offset; the shape keeps absolute
    // coordinates.
    l.PAD_XPos = CheckedSub(CheckedAdd(s.X, t), g.XOffset);
    l.PAD_YPos = CheckedSub(CheckedAdd(s.Y, u), g.YOffset);
    s.X = CheckedAdd(s.X, t);
    s.Y = CheckedAdd(s.Y, u);
    CalcShapeExtent(s);
    // The layer slot is written only when the layer already has a shape for this lead.
    if (lead < p.Pads.UsedShapes())
      p.Pads.Shapes[size_t(lead)] = s;
    l.LockedPAD = l.LockedPADPos = true;
    l.PadShape = psPolygon;
    break;
  case emPaste:
    s.X = CheckedAdd(s.X, t);
    s.Y = CheckedAdd(s.Y, u);
    CalcShapeExtent(s);
    if (lead < p.Paste.UsedShapes())
      p.Paste.Shapes[size_t(lead)] = s;
    l.AppShape = asPoly;
    l.LockedPaste = l.LockedPastePos = true;
    break;
  case emPins:
    // An SMT pin moves to the polygon's centre. A through-hole pin keeps its position and instead
    // takes its size from the polygon, with its drill and annular ring recalculated.
    if (l.LeadSMT) {
      l.XPosition = CheckedAdd(s.X, t);
      l.YPosition = CheckedAdd(s.Y, u);
      s.X = l.XPosition;
      s.Y = l.YPosition;
      CalcShapeExtent(s);
    } else {
      CalcShapeExtent(s);
      l.XSize = s.XMax - s.XMin;
      l.YSize = s.YMax - s.YMin;
      l.PadShape = psRound;
      l.LType = ltSignal;
      l.Slot = false;
      l.AnnularRing = GetAnnularRing(p, lead);
      l.LockedHole = false;
      CalcDrillSize(p, lead);
      l.LockedHole = l.LockedPAD = l.LockedPos = l.LockedSize = true;
      s.X = l.XPosition;
      s.Y = l.YPosition;
    }
    if (lead < p.Pins.UsedShapes())
      p.Pins.Shapes[size_t(lead)] = s;
    l.LockedSize = l.LockedPos = true;
    l.PinShape = psPolygon;
    break;
  default:
    return TPolygonResult::NoGroup;
  }
  ed.PackageChanged = true;
  return TPolygonResult::Stored;
}

bool TurnPin(TPackEditState &ed, int lead) {
  TID_Package &p = ed.CurPackage;
  if (lead < 0 || lead >= int(p.Leads.size()) || lead >= p.Pins.UsedShapes())
    return false;
  TLeadRec &l = p.Leads[size_t(lead)];
  TID_DrawRecord &s = p.Pins.Shapes[size_t(lead)];
  // A solid rectangle first becomes the same rectangle as a closed five-point polygon built from
  // the lead's size. XSize 400 and YSize 200 give corners at (±200, ±100), with the first corner
  // repeated last.
  if (s.GraphicType == TID_GraphicType::SolidRect || s.GraphicType == TID_GraphicType::SolidRRect) {
    const int32_t w = l.XSize / 2, h = l.YSize / 2;
    l.PinShape = psPolygon;
    s.GraphicType = TID_GraphicType::Polygon;
    s.XYList = {-w, -h, -w, h, w, h, w, -h, -w, -h};
    s.XYCount = 10;
  }
  if (s.GraphicType == TID_GraphicType::Polygon) {
    for (size_t i = 0; i + 1 < s.UsedValues(); i += 2) {
      int32_t rx = 0, ry = 0;
      // Each point turns about (0, 0), the shape's own reference point.
      RotateAbout(45000, 0, 0, s.XYList[i], s.XYList[i + 1], rx, ry);
      s.XYList[i] = rx;
      s.XYList[i + 1] = ry;
    }
  } else {
    return false;
  }
  CalcFileExtent(p.Pins);
  CalcShapeExtent(s);
  // The lead size follows the turned polygon's extent.
  l.XSize = s.XMax - s.XMin;
  l.YSize = s.YMax - s.YMin;
  l.LockedSize = true;
  ed.PackageChanged = true;
  return true;
}
