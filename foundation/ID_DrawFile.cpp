// Draw files: creating, filling, measuring and comparing drawings. Only Qt
// Core is needed here, so that a program that reads drawings without
// showing them loads no more of Qt (copying and finding, which may tell the
// user about a bad record, are in ID_DrawFileCopy.cpp).

#include "Checked.h"
#include "ID_Draw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <stdexcept>

namespace {

// Shapes starts with this many records. Whenever a commit leaves no more than kReserve free slots,
// kGrowSlots more are added.
constexpr int32_t kInitialSlots = 1000;
constexpr int32_t kGrowSlots = 1000;
constexpr int32_t kReserve = 100;

} // namespace

// The slot the next shape goes into; a freed drawing has none.
TID_DrawRecord &NextDrawSlot(TID_DrawFileFormat &d) {
  // Fetching the slot does not count it. A shape becomes part of the drawing only when
  // CommitDrawSlot runs after it.
  if (d.ShapeCount < 0 || size_t(d.ShapeCount) >= d.Shapes.size())
    throw ERangeError("Range check error");
  return d.Shapes[size_t(d.ShapeCount)];
}

// Counts the filled slot and keeps the reserve of free slots.
void CommitDrawSlot(TID_DrawFileFormat &d) {
  // AllocatedCount must equal Shapes.size(). For example, the commit that brings ShapeCount to 900
  // sees 1000 <= 900 + 100 and resizes to 2000. The resize may move the records, so a reference
  // from NextDrawSlot must not be used after the commit.
  ++d.ShapeCount;
  if (d.AllocatedCount <= d.ShapeCount + kReserve) {
    d.AllocatedCount += kGrowSlots;
    d.Shapes.resize(size_t(d.AllocatedCount));
  }
}

namespace {

// Rounded length of a vector; squares in 64 bits so long vectors do not wrap.
int32_t VectorLength(int32_t x, int32_t y) {
  // For example, (30, 40) gives 50.
  const double sq = double(int64_t(x) * x + int64_t(y) * y);
  return RoundToInt(std::sqrt(sq));
}

// Grows the drawing's extent by the shape's absolute box.
void GrowExtent(TID_DrawFileFormat &d, const TID_DrawRecord &s) {
  // A shape's extent is relative to its origin (X, Y). For example, origin (100, 50) with XMin -5
  // adds 95 to the drawing's minimum.
  GrowMin(CheckedAdd(s.X, s.XMin), CheckedAdd(s.Y, s.YMin), d.XMin, d.YMin);
  GrowMax(CheckedAdd(s.X, s.XMax), CheckedAdd(s.Y, s.YMax), d.XMax, d.YMax);
}

// A fresh shape of the add routines in the slot: live, RefID -1, no list.
TID_DrawRecord &NewShape(TID_DrawFileFormat &d, TID_GraphicType type, int32_t X, int32_t Y,
                         int32_t width) {
  // The extent is left as the slot had it. Each caller sets it before calling GrowExtent, then
  // commits.
  TID_DrawRecord &s = NextDrawSlot(d);
  s.X = X;
  s.Y = Y;
  s.Width = width;
  s.Deleted = s.Hidden = s.Selected = false;
  s.GraphicType = type;
  s.RefID = -1;
  s.XYList.clear();
  s.XYCount = 0;
  return s;
}

void SetExtent(TID_DrawRecord &s, int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
  s.XMin = xMin;
  s.YMin = yMin;
  s.XMax = xMax;
  s.YMax = yMax;
}

// Box of the points of the list (pairs from the start), widened by margin.
void PointBox(TID_DrawRecord &s, int32_t pointCount, int32_t margin) {
  // The list must hold at least 2 * pointCount values. With no points, the extent already in the
  // record is kept and only widened. For example, the points (0, 0) and (10, 5) with margin 2 give
  // (-2, -2) to (12, 7).
  if (pointCount > 0) {
    int32_t xMin = s.XYList[0], xMax = s.XYList[0];
    int32_t yMin = s.XYList[1], yMax = s.XYList[1];
    for (int32_t j = 1; j < pointCount; ++j) {
      const int32_t x = s.XYList[size_t(2 * j)], y = s.XYList[size_t(2 * j + 1)];
      GrowMin(x, y, xMin, yMin);
      GrowMax(x, y, xMax, yMax);
    }
    SetExtent(s, xMin, yMin, xMax, yMax);
  }
  s.XMin = CheckedSub(s.XMin, margin);
  s.YMin = CheckedSub(s.YMin, margin);
  s.XMax = CheckedAdd(s.XMax, margin);
  s.YMax = CheckedAdd(s.YMax, margin);
}

void AddRect(TID_DrawFileFormat &d, TID_GraphicType type, int32_t X, int32_t Y, int32_t X1,
             int32_t Y1, int32_t X2, int32_t Y2) {
  TID_DrawRecord &s = NewShape(d, type, X, Y, 0);
  // The corners are stored ordered, so the first pair is the low corner. For example, (10, 5) and
  // (2, 8) become {2, 5, 10, 8}.
  s.XYList = {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  s.XYCount = 4;
  SetExtent(s, s.XYList[0], s.XYList[1], s.XYList[2], s.XYList[3]);
  GrowExtent(d, s);
  CommitDrawSlot(d);
}

void AddPoints(TID_DrawFileFormat &d, TID_GraphicType type, int32_t width, int32_t X, int32_t Y,
               const TPointArray &points) {
  // XYCount counts values, not points: three points give 6.
  TID_DrawRecord &s = NewShape(d, type, X, Y, width);
  s.XYList.reserve(points.size() * 2);
  for (const TPoint &p : points) {
    s.XYList.push_back(p.X);
    s.XYList.push_back(p.Y);
  }
  s.XYCount = CheckedToInt(int64_t(s.XYList.size()));
  SetExtent(s, 0, 0, 0, 0); // a line without points sits on its origin
  // Half the pen width is added around the points. For example, width 7 gives a margin of 3.
  PointBox(s, int32_t(points.size()), width / 2);
  GrowExtent(d, s);
  CommitDrawSlot(d);
}

} // namespace

// ---- Coordinate lists -----------------------------------------------------

int32_t &TID_XYList::at(size_t i) {
  // at() checks against the size; operator[] does not.
  if (i >= size())
    throw std::out_of_range("TID_XYList::at");
  return (*this)[i];
}

const int32_t &TID_XYList::at(size_t i) const {
  if (i >= size())
    throw std::out_of_range("TID_XYList::at");
  return (*this)[i];
}

namespace {

// Shared blocks of pooled lists: aligned to their size, so a list finds its
// block from its own address; the block's first word counts the lists in it
// and the scope filling it. Blocks are mapped directly (a block left in the
// heap would break it up for the large arrays around it), and the last few
// freed are kept for the next drawing: its first writes then find their
// pages present, which on a virtual machine saves a fault per page.
constexpr size_t PoolBlockBytes = size_t(1) << 20;
// The first 8 bytes of a block hold its reference count, so the first list starts after them.
// Lists of more than MaxPooledValues values go to the heap. At most KeptPoolBlocks freed blocks
// are kept.
constexpr size_t PoolBlockHead = 8;
constexpr size_t MaxPooledValues = 0x7FFF;
constexpr int KeptPoolBlocks = 16;

// Scopes nest per thread. Each scope remembers the one it covered in Outer, so scopes must close
// in the reverse order of opening.
thread_local TID_XYPoolScope *OpenPoolScope = nullptr;

// Under AddressSanitizer every list keeps an allocation of its own, so that
// a write past a list's end is caught rather than landing in its neighbour.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PoolingLists = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PoolingLists = false;
#else
constexpr bool PoolingLists = true;
#endif
#else
constexpr bool PoolingLists = true;
#endif

// The kept blocks are shared by all threads, so they are touched only under this lock.
std::mutex KeptBlocksLock;
char *KeptBlocks[KeptPoolBlocks];
int KeptBlockCount = 0;

// The count is one for the scope still filling the block, plus one for each list placed in it.
std::atomic<uint32_t> &BlockReferences(char *block) {
  return *reinterpret_cast<std::atomic<uint32_t> *>(block);
}

// A kept block is handed out with its old contents. Allocate sets the count again.
char *NewBlock() {
  {
    const std::lock_guard<std::mutex> lock(KeptBlocksLock);
    if (KeptBlockCount > 0)
      return KeptBlocks[--KeptBlockCount];
  }
  // Twice the size mapped, the aligned block kept, the rest given back.
  void *area = mmap(nullptr, 2 * PoolBlockBytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED)
    throw std::bad_alloc();
  const uintptr_t start = uintptr_t(area);
  // The start is rounded up to the next multiple of the block size. For example, with 1 MiB blocks
  // a mapping at 0x10034000 gives the block 0x10100000: 0xCC000 bytes before it and 0x34000 bytes
  // after it are unmapped.
  const uintptr_t block = (start + PoolBlockBytes - 1) & ~uintptr_t(PoolBlockBytes - 1);
  if (block > start)
    munmap(area, block - start);
  // When the mapping is already aligned, the whole second half is given back here.
  if (start + 2 * PoolBlockBytes > block + PoolBlockBytes)
    munmap(reinterpret_cast<void *>(block + PoolBlockBytes),
           start + 2 * PoolBlockBytes - (block + PoolBlockBytes));
  return reinterpret_cast<char *>(block);
}

void ReleaseBlock(char *block) noexcept {
  // fetch_sub returns the old count, so 1 means this was the last reference.
  if (BlockReferences(block).fetch_sub(1, std::memory_order_acq_rel) != 1)
    return;
  {
    const std::lock_guard<std::mutex> lock(KeptBlocksLock);
    if (KeptBlockCount < KeptPoolBlocks) {
      KeptBlocks[KeptBlockCount++] = block;
      return;
    }
  }
  // The block is unmapped only when the kept list is full.
  munmap(block, PoolBlockBytes);
}

} // namespace

TID_XYPoolScope::TID_XYPoolScope() noexcept : Outer(OpenPoolScope) {
  OpenPoolScope = this;
}

// Only the scope's own reference is dropped here. Lists still placed in the block keep it mapped
// until they are freed.
TID_XYPoolScope::~TID_XYPoolScope() {
  OpenPoolScope = Outer;
  if (Block)
    ReleaseBlock(Block);
}

// A null result tells Regrow to use the heap. That happens with pooling off, with no open scope,
// for zero capacity, or for a list too large.
int32_t *TID_XYPoolScope::Allocate(size_t capacity) {
  TID_XYPoolScope *scope = OpenPoolScope;
  if (!PoolingLists || !scope || capacity == 0 || capacity > MaxPooledValues)
    return nullptr;
  // For example, capacity 10 takes 44 bytes.
  const size_t bytes = (capacity + 1) * sizeof(int32_t); // the head word and the values
  // When the list does not fit, a fresh block replaces the scope's block. The old block loses only
  // the scope's reference, so lists already in it stay valid.
  if (!scope->Block || scope->Used + bytes > PoolBlockBytes) {
    char *block = NewBlock();
    // The count starts at 1 for the scope itself.
    new (block) std::atomic<uint32_t>(1);
    if (scope->Block)
      ReleaseBlock(scope->Block);
    scope->Block = block;
    scope->Used = PoolBlockHead;
  }
  auto *head = reinterpret_cast<uint32_t *>(scope->Block + scope->Used);
  scope->Used += bytes;
  BlockReferences(scope->Block).fetch_add(1, std::memory_order_relaxed);
  *head = TID_XYList::PooledBit | uint32_t(capacity << TID_XYList::PooledRoomShift);
  return reinterpret_cast<int32_t *>(head + 1);
}

// The word before the values tells the two kinds apart. A pooled list finds its block by masking
// its address down to the block size, for example block + 0x1234 gives the block. A heap list has
// two words (capacity, size) before its values, and those words are the start of the malloc'd
// area.
void TID_XYList::Free(int32_t *values) noexcept {
  auto *words = reinterpret_cast<uint32_t *>(values);
  if (words[-1] & PooledBit)
    ReleaseBlock(reinterpret_cast<char *>(uintptr_t(values) & ~uintptr_t(PoolBlockBytes - 1)));
  else
    std::free(words - 2);
}

// The old values are copied before Release, because Release frees the storage Values points to.
// Pooled storage is used whenever a scope is open.
void TID_XYList::Regrow(size_t capacity) {
  if (capacity > max_size())
    throw std::length_error("TID_XYList: too many values");
  const size_t used = size();
  int32_t *values = TID_XYPoolScope::Allocate(capacity);
  if (values) {
    *reinterpret_cast<uint32_t *>(values - 1) |= uint32_t(used);
  } else {
    auto *block =
        static_cast<uint32_t *>(std::malloc(2 * sizeof(uint32_t) + capacity * sizeof(int32_t)));
    if (!block)
      throw std::bad_alloc();
    block[0] = uint32_t(capacity);
    block[1] = uint32_t(used);
    values = reinterpret_cast<int32_t *>(block + 2);
  }
  // The copy is skipped for an empty list, whose Values may be null.
  if (used)
    std::memcpy(values, Values, used * sizeof(int32_t));
  Release();
  Values = values;
}

// An empty list gives up its storage entirely. Otherwise it is moved to storage of exactly its
// size, which may be pooled if a scope is open.
void TID_XYList::shrink_to_fit() {
  if (empty())
    Release();
  else if (size() < capacity())
    Regrow(size());
}

// Growth at least doubles. For example, resizing a list of 10 to 11 regrows it to 20. A list that
// never had storage and is resized to zero stays without storage, and then has no size word to
// set.
void TID_XYList::resize(size_t n, int32_t value) {
  const size_t used = size();
  if (n > used) {
    if (n > capacity())
      Regrow(std::max(n, 2 * used));
    std::fill(Values + used, Values + n, value);
  }
  if (Values)
    SetSize(n);
}

// The tail is moved down over the erased range and the capacity stays as it was. An empty range
// changes nothing.
TID_XYList::iterator TID_XYList::erase(const_iterator first, const_iterator last) {
  int32_t *const values = data();
  const size_t from = size_t(first - values), to = size_t(last - values);
  if (from < to) {
    const size_t used = size();
    std::copy(values + to, values + used, values + from);
    SetSize(used - (to - from));
  }
  return values + from;
}

// The position is turned into an index first, because Regrow moves the values and would leave the
// iterator pointing at freed storage.
TID_XYList::iterator TID_XYList::InsertValues(const_iterator position, const int32_t *values,
                                              size_t count) {
  const size_t at = size_t(position - data()), used = size();
  if (used + count > capacity())
    Regrow(std::max(used + count, 2 * used));
  int32_t *const list = Values;
  if (count) {
    // Moving the tail right overlaps its old place, so it is copied from the back.
    std::copy_backward(list + at, list + used, list + used + count);
    std::copy(values, values + count, list + at);
    SetSize(used + count);
  }
  return list + at;
}

// Afterwards Left <= Right and Bot <= Top.
void TID_Rect::Normalise() {
  if (Left > Right)
    std::swap(Left, Right);
  if (Bot > Top)
    std::swap(Bot, Top);
}

void TID_DrawRecord::Clear() {
  X = Y = 0;
  XMax = YMax = ID_EmptyMax;
  XMin = YMin = ID_EmptyMin;
  Width = 0;
  Deleted = Hidden = Selected = false;
  GraphicType = TID_GraphicType::SolidCircle;
  XYCount = 0;
  RefID = -1;
  XYList.clear();
}

// The old shapes are freed first. Then kInitialSlots empty records are made, and AllocatedCount is
// set to match them for CommitDrawSlot.
void InitDrawFile(TID_DrawFileFormat &drawing) {
  ClearDrawFile(drawing);
  drawing.Shapes.resize(kInitialSlots);
  drawing.AllocatedCount = kInitialSlots;
  drawing.ShapeCount = 0;
  drawing.XMin = drawing.YMin = ID_EmptyMin;
  drawing.XMax = drawing.YMax = ID_EmptyMax;
  drawing.Color = clWhite;
  drawing.ClipArray.Clear();
}

// With no slots left, NextDrawSlot throws until InitDrawFile runs again.
void ClearDrawFile(TID_DrawFileFormat &drawing) {
  drawing.Shapes.clear();
  drawing.Shapes.shrink_to_fit();
  drawing.ShapeCount = 0;
  drawing.AllocatedCount = 0;
  drawing.ClipArray.Clear();
}

// D is the diameter and is kept in Width. For example, D 15 gives r 7 and an extent of -7..7.
void AddSolidCircle(TID_DrawFileFormat &drawing, int32_t X, int32_t Y, int32_t D) {
  TID_DrawRecord &s = NewShape(drawing, TID_GraphicType::SolidCircle, X, Y, D);
  const int32_t r = D / 2;
  SetExtent(s, -r, -r, r, r);
  GrowExtent(drawing, s);
  CommitDrawSlot(drawing);
}

void AddSolidRect(TID_DrawFileFormat &drawing, int32_t X, int32_t Y, int32_t X1, int32_t Y1,
                  int32_t X2, int32_t Y2) {
  AddRect(drawing, TID_GraphicType::SolidRect, X, Y, X1, Y1, X2, Y2);
}

void AddSolidRoundRect(TID_DrawFileFormat &drawing, int32_t X, int32_t Y, int32_t X1, int32_t Y1,
                       int32_t X2, int32_t Y2) {
  AddRect(drawing, TID_GraphicType::SolidRRect, X, Y, X1, Y1, X2, Y2);
}

// The radius comes from the start point's offset to the centre, and the extent covers the whole
// circle, not just the arc. For example, a start of (30, 40) gives -50..50.
void AddArc(TID_DrawFileFormat &drawing, int32_t width, int32_t X, int32_t Y, int32_t SX,
            int32_t SY, int32_t EX, int32_t EY) {
  TID_DrawRecord &s = NewShape(drawing, TID_GraphicType::ArcPoints, X, Y, width);
  const int32_t r = VectorLength(SX, SY);
  SetExtent(s, -r, -r, r, r);
  s.XYList = {SX, SY, EX, EY};
  s.XYCount = 4;
  GrowExtent(drawing, s);
  CommitDrawSlot(drawing);
}

void AddPolyLine(TID_DrawFileFormat &drawing, int32_t width, int32_t X, int32_t Y,
                 const TPointArray &points) {
  AddPoints(drawing, TID_GraphicType::PolyLine, width, X, Y, points);
}

void AddPolygon(TID_DrawFileFormat &drawing, int32_t width, int32_t X, int32_t Y,
                const TPointArray &points) {
  // A polygon of fewer than three points is not added at all.
  if (points.size() < 3)
    return;
  AddPoints(drawing, TID_GraphicType::Polygon, width, X, Y, points);
}

void AddShape(TID_DrawFileFormat &drawing, const TID_DrawRecord &shape) {
  TID_DrawRecord &s = NextDrawSlot(drawing);
  // The shape may already be the next slot, filled in place by the caller, so it is not copied
  // onto itself. Its extent is used as it stands; it is not recalculated.
  if (&s != &shape)
    s = shape;
  GrowExtent(drawing, s);
  CommitDrawSlot(drawing);
}

// An index outside the live shapes is ignored.
void DeleteShape(TID_DrawFileFormat &drawing, int32_t index) {
  if (index < 0 || index >= drawing.ShapeCount)
    return;
  auto first = drawing.Shapes.begin() + index;
  first->XYList.clear();
  // The emptied record ends up in the first free slot.
  std::rotate(first, first + 1, drawing.Shapes.begin() + drawing.ShapeCount);
  --drawing.ShapeCount;
}

// When a list is too short for its type, the shape's extent is left as it was.
void CalcShapeExtent(TID_DrawRecord &shape) {
  TID_DrawRecord &s = shape;
  const size_t have = s.XYList.size();
  switch (s.GraphicType) {
  case TID_GraphicType::SolidCircle: {
    const int32_t r = s.Width / 2;
    SetExtent(s, -r, -r, r, r);
    break;
  }
  case TID_GraphicType::SolidRect:
  case TID_GraphicType::SolidRRect:
    if (have >= 4)
      SetExtent(s, std::min(s.XYList[0], s.XYList[2]), std::min(s.XYList[1], s.XYList[3]),
                std::max(s.XYList[0], s.XYList[2]), std::max(s.XYList[1], s.XYList[3]));
    break;
  case TID_GraphicType::PolyLine:
    // The line's box is widened by at least 3. For example, width 4 gives 3 and width 10 gives 5.
    if (s.XYCount >= 0 && have >= size_t(s.XYCount))
      PointBox(s, s.XYCount / 2, std::max(s.Width / 2, 3));
    break;
  case TID_GraphicType::ArcPoints:
    if (have >= 2) {
      const int32_t r = VectorLength(s.XYList[0], s.XYList[1]);
      SetExtent(s, -r, -r, r, r);
    }
    break;
  case TID_GraphicType::Polygon:
    if (s.XYCount >= 0 && have >= size_t(s.XYCount))
      PointBox(s, s.XYCount / 2, 0);
    break;
  }
}

// If no shape is live, the extent stays at 0, 0, 0, 0. Deleted shapes still get their own extents
// recalculated but do not count.
void CalcFileExtent(TID_DrawFileFormat &drawing) {
  drawing.XMin = drawing.YMin = drawing.XMax = drawing.YMax = 0;
  bool first = true;
  for (int32_t i = 0; i < drawing.ShapeCount; ++i) {
    TID_DrawRecord &s = drawing.Shapes.at(size_t(i));
    // A line with no whole point keeps no old box: with width 10 and no values it gets -5..5
    // around its origin.
    if (s.GraphicType == TID_GraphicType::PolyLine && s.XYCount < 4)
      SetExtent(s, 0, 0, 0, 0);
    CalcShapeExtent(s);
    if (s.Deleted)
      continue;
    if (first) {
      drawing.XMin = CheckedAdd(s.X, s.XMin);
      drawing.YMin = CheckedAdd(s.Y, s.YMin);
      drawing.XMax = CheckedAdd(s.X, s.XMax);
      drawing.YMax = CheckedAdd(s.Y, s.YMax);
      first = false;
    } else {
      GrowExtent(drawing, s);
    }
  }
}

// Only the type, XYCount and the first XYCount values are compared. Origin, width and flags do not
// count. A negative XYCount compares no values.
bool SameDrawRecord(const TID_DrawRecord &a, const TID_DrawRecord &b) {
  if (a.GraphicType != b.GraphicType || a.XYCount != b.XYCount)
    return false;
  const size_t n = size_t(std::max(a.XYCount, 0));
  if (a.XYList.size() < n || b.XYList.size() < n)
    return false;
  return std::equal(a.XYList.begin(), a.XYList.begin() + n, b.XYList.begin());
}

bool CompareArcPoints(int32_t CX, int32_t CY, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // The offsets are taken in 64 bits so that far-apart points do not wrap.
  const int64_t dx1 = int64_t(X1) - CX, dy1 = int64_t(Y1) - CY;
  const int64_t dx2 = int64_t(X2) - CX, dy2 = int64_t(Y2) - CY;
  // For example, with the centre at (0, 0), start (10, -1) and end (11, -1), both ends are below
  // and 10 < 11, so the result is true. With start (10, 1) and end (11, 1), both are at or above
  // and 11 < 10 fails, so the result is false.
  if (dy1 < 0)
    return dy2 < 0 ? dx1 < dx2 : -dx1 < dx2;
  return dy2 >= 0 ? dx2 < dx1 : dx2 < -dx1;
}
