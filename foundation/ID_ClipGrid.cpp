// The 20 x 20 grid over a drawing's extent that answers which shapes meet a
// rectangle without walking every shape.

#include "Checked.h"
#include "ID_Draw.h"

#include <algorithm>
#include <span>

namespace {

// The number of spare entries a cell gains each time it grows.
constexpr int32_t kCellRoom = 10;

// Column or row of one coordinate: the rounded (not floored) quotient, so the
// first and last cells are half cells wide. A span of zero width puts every
// point inside it into cell 0.
int32_t CellIndex(int32_t v, int32_t low, int32_t high, double cell) {
  if (v < low)
    return 0;
  if (v > high)
    return ID_GridSize - 1;
  if (cell == 0.0)
    return 0;
  // Example: a span of 0..1000 has cells 50 wide. v = 30 gives 0.6, which rounds to 1. v = 1000
  // gives 20, which is clamped to 19.
  return std::clamp(RoundToInt((double(v) - low) / cell), 0, ID_GridSize - 1);
}

bool Meets(const TID_Rect &a, const TID_Rect &b) {
  // Closed intervals: boxes that only touch at an edge or a corner still meet.
  return a.Right >= b.Left && b.Right >= a.Left && a.Top >= b.Bot && b.Top >= a.Bot;
}

bool Contains(const TID_Rect &r, TPoint p) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Bot && p.Y <= r.Top;
}

// The entries of a cell in use.
std::span<const TID_RGItem> InUse(const TID_RGCell &cell) {
  // Only the first Alloc entries are live; the rest of RGList is spare room.
  return {cell.RGList.data(), size_t(cell.Alloc)};
}

// The cell of a point of an active grid.
const TID_RGCell &CellAt(const TID_ClipArray &grid, TPoint p) {
  // FindCell leaves col and row alone on an inactive grid, so they stay 0.
  int32_t col = 0, row = 0;
  grid.FindCell(p, col, row);
  return grid.Cells[size_t(col)][size_t(row)];
}

} // namespace

// Leaves each cell with kCellRoom of room, shrinking larger lists. The grid stays inactive, so
// every query fails until SetSpan.
void TID_ClipArray::Clear() {
  Active = false;
  for (auto &column : Cells)
    for (TID_RGCell &cell : column) {
      cell.Alloc = 0;
      cell.RGList.resize(kCellRoom);
    }
  LastItem = -1;
  XYSpan.Left = XYSpan.Bot = XYSpan.Right = XYSpan.Top = -1;
  CellSpan.Left = CellSpan.Bot = CellSpan.Right = CellSpan.Top = -1;
}

// Unlike Clear, this releases each cell's memory.
void TID_ClipArray::Free() {
  Clear();
  for (auto &column : Cells)
    for (TID_RGCell &cell : column) {
      cell.RGList.clear();
      cell.RGList.shrink_to_fit();
    }
}

void TID_ClipArray::SetSpan(const TID_Rect &SReg) {
  XYSpan = SReg;
  // Example: a span of -500..1500 gives cells 100 wide. A zero-width span gives 0, which CellIndex
  // handles.
  CellWidth = (double(XYSpan.Right) - XYSpan.Left) / ID_GridSize;
  CellHeight = (double(XYSpan.Top) - XYSpan.Bot) / ID_GridSize;
  Active = true;
}

// Col and Row are left unchanged when the grid is inactive.
void TID_ClipArray::FindCell(TPoint InPoint, int32_t &Col, int32_t &Row) const {
  if (!Active)
    return;
  Col = CellIndex(InPoint.X, XYSpan.Left, XYSpan.Right, CellWidth);
  Row = CellIndex(InPoint.Y, XYSpan.Bot, XYSpan.Top, CellHeight);
}

void TID_ClipArray::Add(int32_t Item, TID_Rect Rect) {
  if (!Active)
    return;
  // Normalising makes BotLeft and TopRight give the lowest and the highest cell.
  Rect.Normalise();
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  FindCell(Rect.BotLeft(), c1, r1);
  FindCell(Rect.TopRight(), c2, r2);
  TID_RGItem entry;
  entry.Item = Item;
  // The sum is taken in 64 bits, so two large coordinates cannot overflow before the halving.
  entry.X = int32_t((int64_t(Rect.Left) + Rect.Right) / 2);
  entry.Y = int32_t((int64_t(Rect.Bot) + Rect.Top) / 2);
  entry.Reg = Rect;
  // The entry goes into every cell the box covers, so one shape can sit in many cells; Search
  // removes the repeats.
  for (int32_t row = r1; row <= r2; ++row)
    for (int32_t col = c1; col <= c2; ++col) {
      TID_RGCell &cell = Cells[size_t(col)][size_t(row)];
      if (size_t(cell.Alloc) >= cell.RGList.size())
        cell.RGList.resize(size_t(cell.Alloc) + kCellRoom);
      cell.RGList[size_t(cell.Alloc)] = entry;
      ++cell.Alloc;
      // After each write at least one spare slot is kept, so the next Add always finds room.
      if (size_t(cell.Alloc) >= cell.RGList.size())
        cell.RGList.resize(size_t(cell.Alloc) + kCellRoom);
    }
}

// Returns the first entry in the point's cell, in insertion order, whose box contains the point,
// and records it in LastItem and LastRegion.
bool TID_ClipArray::Find(TPoint InPnt, int32_t &ItemIndex) {
  ItemIndex = -1;
  if (!Active)
    return false;
  for (const TID_RGItem &e : InUse(CellAt(*this, InPnt)))
    if (Contains(e.Reg, InPnt)) {
      ItemIndex = LastItem = e.Item;
      LastRegion = e.Reg;
      return true;
    }
  return false;
}

bool TID_ClipArray::FindList(TPoint InPnt, TID_IntArray &IDList) {
  IDList.clear();
  if (!Active)
    return false;
  for (const TID_RGItem &e : InUse(CellAt(*this, InPnt)))
    if (Contains(e.Reg, InPnt)) {
      IDList.push_back(e.Item);
      // LastItem ends as the last match found.
      LastItem = e.Item;
    }
  return !IDList.empty();
}

void TID_ClipArray::XY2Cell(TID_Rect XYRect, TID_Rect &CellRect) const {
  XYRect.Normalise();
  // The old values are passed in so that an inactive grid leaves CellRect unchanged.
  int32_t col = CellRect.Left, row = CellRect.Bot;
  FindCell(XYRect.BotLeft(), col, row);
  CellRect.Left = col, CellRect.Bot = row;
  col = CellRect.Right, row = CellRect.Top;
  FindCell(XYRect.TopRight(), col, row);
  CellRect.Right = col, CellRect.Top = row;
}

bool TID_DrawFileFormat::Search(TID_Rect SReg, TID_IntArray &IDList) {
  TID_ClipArray &grid = ClipArray;
  if (!grid.Active || ShapeCount <= 0)
    return false;
  const size_t before = IDList.size();
  grid.LastItem = -1;
  SReg.Normalise();
  grid.XY2Cell(SReg, grid.CellSpan);
  const size_t count = std::min(size_t(ShapeCount), Shapes.size());
  // Shapes already in the list are marked first, so they are not appended again.
  for (int32_t id : IDList)
    if (id >= 0 && size_t(id) < count)
      Shapes[size_t(id)].Selected = true;
  for (int32_t row = grid.CellSpan.Bot; row <= grid.CellSpan.Top; ++row)
    for (int32_t col = grid.CellSpan.Left; col <= grid.CellSpan.Right; ++col) {
      for (const TID_RGItem &e : InUse(grid.Cells[size_t(col)][size_t(row)])) {
        // Entries of a stale grid may name shapes that are gone.
        if (e.Item < 0 || size_t(e.Item) >= count || !Meets(SReg, e.Reg))
          continue;
        TID_DrawRecord &s = Shapes[size_t(e.Item)];
        // The Selected mark skips a shape already taken from an earlier cell.
        if (s.Selected)
          continue;
        IDList.push_back(e.Item);
        s.Selected = true;
      }
    }
  // Clears every mark this search set, including those of the entries that were in the list at the
  // start.
  for (int32_t id : IDList)
    if (id >= 0 && size_t(id) < count)
      Shapes[size_t(id)].Selected = false;
  return IDList.size() > before;
}

void BuildClipArray(TID_DrawFileFormat &drawing) {
  TID_ClipArray &grid = drawing.ClipArray;
  grid.Clear();
  grid.SetSpan(TID_Rect{0, drawing.XMin, drawing.YMin, drawing.XMax, drawing.YMax});
  for (int32_t i = 0; i < drawing.ShapeCount; ++i) {
    const TID_DrawRecord &s = drawing.Shapes.at(size_t(i));
    grid.Add(i, TID_Rect{0, CheckedAdd(s.X, s.XMin), CheckedAdd(s.Y, s.YMin),
                         CheckedAdd(s.X, s.XMax), CheckedAdd(s.Y, s.YMax)});
  }
  // The cell span is reset to the whole grid, keeping numMod.
  grid.CellSpan = TID_Rect{grid.CellSpan.numMod, 0, 0, ID_GridSize - 1, ID_GridSize - 1};
}
