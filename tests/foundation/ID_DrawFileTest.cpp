/*
 * Tests TID_DrawFileFormat, a slot array of shape records with a running extent, and the routines
 * on it: init, growth, adding each shape type, extent recalculation, delete, copy, nearest-shape
 * search and arc-point order. It also checks TID_XYList, each record's coordinate list, against
 * std::vector behaviour. The list's room is either its own or taken from shared blocks while a
 * TID_XYPoolScope is open. Pooled lists must stay valid after their drawing and their scope are
 * gone.
 */
#include "Checked.h"
#include "ID_Draw.h"
#include "Messages.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Extent as min x, min y, max x, max y.
std::array<int32_t, 4> Extent(const TID_DrawFileFormat &d) {
  return {d.XMin, d.YMin, d.XMax, d.YMax};
}
std::array<int32_t, 4> ShapeExtent(const TID_DrawRecord &s) {
  return {s.XMin, s.YMin, s.XMax, s.YMax};
}

// Whether lists take shared room at all in this build (not under
// AddressSanitizer).
bool ListsPool() {
  // A list made inside an open scope tells whether this build pools; tests compare with this value
  // instead of true.
  TID_XYPoolScope scope;
  const TID_XYList list{1};
  return list.pooled();
}

} // namespace

TEST(DrawFile, FreshDrawing) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  // A fresh drawing has 1000 slots and the empty extent; CalcFileExtent with no shapes sets the
  // extent to zeros rather than leaving it empty.
  EXPECT_EQ(d.AllocatedCount, 1000);
  EXPECT_EQ(d.Shapes.size(), 1000u);
  EXPECT_EQ(d.ShapeCount, 0);
  EXPECT_EQ(Extent(d), (std::array{1000000, 1000000, -1000000, -1000000}));
  EXPECT_EQ(d.Color, clWhite);
  EXPECT_FALSE(d.ClipArray.Active);
  CalcFileExtent(d);
  EXPECT_EQ(Extent(d), (std::array{0, 0, 0, 0}));
}

TEST(DrawFile, GrowsWhenReserveReached) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  // The slots grow by 1000 once the count reaches 100 below them: 899 shapes keep 1000 slots, the
  // 900th makes it 2000, and the 1900th makes it 3000.
  for (int i = 0; i < 899; ++i)
    AddSolidCircle(d, i, 0, 2);
  EXPECT_EQ(d.AllocatedCount, 1000);
  AddSolidCircle(d, 0, 0, 2);
  EXPECT_EQ(d.ShapeCount, 900);
  EXPECT_EQ(d.AllocatedCount, 2000);
  EXPECT_EQ(d.Shapes.size(), 2000u);
  for (int i = 0; i < 999; ++i)
    AddSolidCircle(d, 0, 0, 2);
  EXPECT_EQ(d.AllocatedCount, 2000); // 1899 shapes
  AddSolidCircle(d, 0, 0, 2);
  EXPECT_EQ(d.AllocatedCount, 3000);
}

TEST(DrawFile, FreedDrawingTakesNoShapes) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  AddSolidCircle(d, 0, 0, 2);
  // ClearDrawFile also frees the slots, so a later add throws ERangeError.
  ClearDrawFile(d);
  EXPECT_EQ(d.ShapeCount, 0);
  EXPECT_EQ(d.AllocatedCount, 0);
  EXPECT_THROW(AddSolidCircle(d, 0, 0, 2), ERangeError);
}

TEST(DrawFile, AddRoutinesStoreListsAndExtents) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  // Corners are stored relative to the origin and ordered as -50, -20, 50, 20, with RefID -1; the
  // drawing extent becomes 50..150 by 80..120.
  AddSolidRect(d, 100, 100, 50, 20, -50, -20);
  const TID_DrawRecord &r = d.Shapes[0];
  EXPECT_EQ(r.GraphicType, TID_GraphicType::SolidRect);
  EXPECT_EQ(r.XYList, (TID_IntArray{-50, -20, 50, 20}));
  EXPECT_EQ(r.XYCount, 4);
  EXPECT_EQ(r.RefID, -1);
  EXPECT_EQ(Extent(d), (std::array{50, 80, 150, 120}));

  // A width of 7 gives a box of -3..3, and the circle has no list.
  AddSolidCircle(d, 0, 0, 7);
  EXPECT_EQ(ShapeExtent(d.Shapes[1]), (std::array{-3, -3, 3, 3}));
  EXPECT_EQ(d.Shapes[1].Width, 7);
  EXPECT_EQ(d.Shapes[1].XYCount, 0);

  // The arc's box is -5..5, its radius from (3, 4), not the box of its two points.
  AddArc(d, 4, 0, 0, 3, 4, -4, 3);
  EXPECT_EQ(ShapeExtent(d.Shapes[2]), (std::array{-5, -5, 5, 5}));
  EXPECT_EQ(d.Shapes[2].XYList, (TID_IntArray{3, 4, -4, 3}));

  AddSolidRoundRect(d, 0, 0, 1, 2, 3, 4);
  EXPECT_EQ(d.Shapes[3].GraphicType, TID_GraphicType::SolidRRect);

  // A polygon with two points is not added, so ShapeCount stays 4.
  AddPolygon(d, 1, 0, 0, TPointArray{{0, 0}, {10, 0}});
  EXPECT_EQ(d.ShapeCount, 4);
  // Width 4 widens the polygon's box by 2 on each side, so 0..10 becomes -2..12; the drawing's -5
  // comes from the arc.
  AddPolygon(d, 4, 0, 0, TPointArray{{0, 0}, {10, 0}, {0, 10}});
  EXPECT_EQ(ShapeExtent(d.Shapes[4]), (std::array{-2, -2, 12, 12}));
  EXPECT_EQ(d.Shapes[4].XYCount, 6);
  EXPECT_EQ(Extent(d), (std::array{-5, -5, 150, 120}));
}

TEST(DrawFile, PolyLineMarginOnAddAndRecalc) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  // On add, the box of the points 0..20 by 0..5 is widened by 1; CalcShapeExtent then widens it by
  // 3, and CalcFileExtent adds the origin (10, 10) to give 7..33 by 7..18.
  AddPolyLine(d, 2, 10, 10, TPointArray{{0, 0}, {20, 5}});
  EXPECT_EQ(ShapeExtent(d.Shapes[0]), (std::array{-1, -1, 21, 6}));
  CalcShapeExtent(d.Shapes[0]);
  EXPECT_EQ(ShapeExtent(d.Shapes[0]), (std::array{-3, -3, 23, 8}));
  CalcFileExtent(d);
  EXPECT_EQ(Extent(d), (std::array{7, 7, 33, 18}));
}

// Deleted shapes are left out but hidden ones count: the circle at (-50, 20) gives -55, and the
// one-point polyline widens to 505. Once every shape is deleted the extent is zeros.
TEST(DrawFile, CalcFileExtentSkipsDeletedCountsHidden) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  AddSolidCircle(d, 1000, 1000, 10);
  AddSolidCircle(d, 0, 0, 10);
  AddSolidCircle(d, -50, 20, 10);
  AddPolyLine(d, 10, 500, 500, TPointArray{{0, 0}}); // one point: zero box, widened
  d.Shapes[0].Deleted = true;
  d.Shapes[2].Hidden = true;
  CalcFileExtent(d);
  EXPECT_EQ(Extent(d), (std::array{-55, -5, 505, 505}));
  d.Shapes[1].Deleted = d.Shapes[2].Deleted = d.Shapes[3].Deleted = true;
  CalcFileExtent(d);
  EXPECT_EQ(Extent(d), (std::array{0, 0, 0, 0}));
}

TEST(DrawFile, DeleteShape) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  for (int i = 0; i < 3; ++i)
    AddPolyLine(d, 1, i, 0, TPointArray{{i, i}, {1, 1}});
  // Indexes outside 0..ShapeCount-1 are ignored.
  for (int bad : {-1, 3}) {
    DeleteShape(d, bad);
    EXPECT_EQ(d.ShapeCount, 3);
  }
  // Later records move down one place with their own lists, and the slot count does not shrink.
  DeleteShape(d, 0);
  EXPECT_EQ(d.ShapeCount, 2);
  EXPECT_EQ(d.Shapes[0].X, 1);
  EXPECT_EQ(d.Shapes[1].X, 2);
  EXPECT_EQ(d.Shapes[1].XYList, (TID_IntArray{2, 2, 1, 1}));
  EXPECT_EQ(d.AllocatedCount, 1000);
}

TEST(DrawFile, AddShapeKeepsFieldsAndExtent) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  TID_DrawRecord s;
  s.X = 10;
  s.Y = 20;
  s.XMin = -1, s.YMin = -2, s.XMax = 3, s.YMax = 4;
  s.Hidden = true;
  s.RefID = 42;
  s.GraphicType = TID_GraphicType::Polygon;
  // Flags and RefID are kept, and the box is placed at the origin: (10, 20) plus (-1..3, -2..4)
  // gives 9..13 by 18..24.
  AddShape(d, s);
  EXPECT_TRUE(d.Shapes[0].Hidden);
  EXPECT_EQ(d.Shapes[0].RefID, 42);
  EXPECT_EQ(Extent(d), (std::array{9, 18, 13, 24}));
}

// Distances are squared, so the circles at (±10, 0) are 100 from the origin; a Distance of -1 sets
// no bound, and a tie keeps the lower index.
TEST(DrawFile, FindNearestShape) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  AddSolidCircle(d, 10, 0, 2);
  AddSolidCircle(d, -10, 0, 2); // same distance from (0, 0): the lower index wins
  TID_FindRec f;
  f.Distance = -1;
  FindNearestShape(d, 0, 0, f);
  EXPECT_EQ(f.ShapeID, 0);
  EXPECT_EQ(f.Distance, 100);
  EXPECT_EQ(f.FindType, TID_FindItemType::None);

  // A hidden shape is skipped; a deleted one (index 1 below) is still found, and its record is
  // copied into f.Shape.
  d.Shapes[0].Hidden = true;
  f.Distance = -1;
  FindNearestShape(d, 0, 0, f);
  EXPECT_EQ(f.ShapeID, 1);
  d.Shapes[1].Deleted = true;
  f.Distance = -1;
  FindNearestShape(d, 0, 0, f);
  EXPECT_EQ(f.ShapeID, 1);
  EXPECT_EQ(f.Shape.X, -10);

  // A candidate at exactly the bound does not beat it, which leaves ShapeID -1.
  f.Distance = 100; // a bound that the only candidate does not beat
  FindNearestShape(d, 0, 0, f);
  EXPECT_EQ(f.ShapeID, -1);

  TID_DrawFileFormat far;
  InitDrawFile(far);
  far.Shapes[0].X = far.Shapes[0].Y = 2147483647;
  far.ShapeCount = 1;
  f.Distance = -1;
  // The squared distance here does not fit in int64; Distance is clamped to INT64_MAX and the
  // shape is still found.
  FindNearestShape(far, -2147483647 - 1, -2147483647 - 1, f);
  EXPECT_EQ(f.ShapeID, 0);
  EXPECT_EQ(f.Distance, INT64_MAX);

  TID_DrawFileFormat line;
  InitDrawFile(line);
  AddPolyLine(line, 1, 0, 0, TPointArray{{0, 0}, {100, 0}});
  AddArc(line, 1, 200, 200, 10, 0, 10, 0);
  f.Distance = -1;
  // Polyline midpoints and vertices are candidates: (52, 1) is 4 + 1 = 5 from the midpoint (50, 0)
  // of the segment whose first point is at index 0. (99, 0) is nearest the vertex at index 2, and
  // (190, 190) is nearest the arc's centre.
  FindNearestShape(line, 52, 1, f);
  EXPECT_EQ(f.ShapeID, 0);
  EXPECT_EQ(f.FindType, TID_FindItemType::MidPoint);
  EXPECT_EQ(f.FindXY, 0);
  EXPECT_EQ(f.ItemPnt, (TPoint{50, 0}));
  EXPECT_EQ(f.Distance, 5);
  f.Distance = -1;
  FindNearestShape(line, 99, 0, f);
  EXPECT_EQ(f.FindType, TID_FindItemType::Vertex);
  EXPECT_EQ(f.FindXY, 2);
  f.Distance = -1;
  FindNearestShape(line, 190, 190, f);
  EXPECT_EQ(f.FindType, TID_FindItemType::ArcCenter);
  EXPECT_EQ(f.ShapeID, 1);
}

TEST(DrawFile, CopyRecAndBadRecMessage) {
  TMessageRecorder messages;
  TID_DrawRecord src;
  src.X = 5;
  src.Selected = true;
  src.GraphicType = TID_GraphicType::PolyLine;
  src.XYList = {1, 2, 3, 4};
  src.XYCount = 4;
  TID_DrawRecord dst;
  // CopyRec copies the fields but clears Selected.
  CopyRec(src, dst);
  EXPECT_FALSE(dst.Selected);
  EXPECT_EQ(dst.X, 5);
  EXPECT_EQ(dst.XYList, src.XYList);
  EXPECT_TRUE(messages.Texts().isEmpty());
  src.XYCount = 3;
  // An XYCount that does not match the list logs "Bad Rec in CopyRec", yet the copy still goes
  // ahead, with the list and the count as given.
  CopyRec(src, dst);
  EXPECT_EQ(messages.Texts(), QStringList{"Bad Rec in CopyRec"});
  EXPECT_EQ(dst.XYList, (TID_IntArray{1, 2, 3, 4}));
  EXPECT_EQ(dst.XYCount, 3);
  src.XYList[0] = 9; // the copy owns its list
  EXPECT_EQ(dst.XYList[0], 1);
}

TEST(DrawFile, CopyDrawFile) {
  TID_DrawFileFormat src, dst;
  InitDrawFile(src);
  for (int i = 0; i < 950; ++i)
    AddPolyLine(src, 1, i, 0, TPointArray{{0, 0}, {i, 1}});
  src.Color = 0x00FF00;
  BuildClipArray(src);
  // The copy takes the slot count (2000 for 950 shapes), the colour and the extent but not the
  // clip grid; copying a drawing onto itself leaves it whole.
  CopyDrawFile(src, dst);
  EXPECT_EQ(dst.ShapeCount, 950);
  EXPECT_EQ(dst.AllocatedCount, 2000);
  EXPECT_EQ(dst.Color, 0x00FF00);
  EXPECT_EQ(Extent(dst), Extent(src));
  EXPECT_FALSE(dst.ClipArray.Active);
  EXPECT_TRUE(SameDrawRecord(dst.Shapes[949], src.Shapes[949]));
  CopyDrawFile(dst, dst);
  EXPECT_EQ(dst.ShapeCount, 950);
}

TEST(DrawFile, SameDrawRecord) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  AddPolyLine(d, 1, 0, 0, TPointArray{{0, 0}, {5, 5}});
  AddPolyLine(d, 9, 100, 100, TPointArray{{0, 0}, {5, 5}});
  AddPolygon(d, 1, 0, 0, TPointArray{{0, 0}, {5, 5}, {5, 0}});
  AddPolyLine(d, 1, 0, 0, TPointArray{{0, 0}, {5, 6}});
  // Origin and width are ignored: a shifted, wider polyline with the same points matches, while
  // another type or one changed point does not.
  EXPECT_TRUE(SameDrawRecord(d.Shapes[0], d.Shapes[1]));
  EXPECT_FALSE(SameDrawRecord(d.Shapes[0], d.Shapes[2]));
  EXPECT_FALSE(SameDrawRecord(d.Shapes[0], d.Shapes[3]));
}

TEST(DrawFile, CompareArcPoints) {
  struct Row {
    int32_t x1, y1, x2, y2;
    bool less;
  } rows[] = {{10, 0, 0, 10, true},     {0, 10, 10, 0, false}, {10, 0, -10, 1, true},
              {10, 0, 0, -10, false},   {0, -10, 10, 0, true}, {-10, -1, 0, -10, true},
              {0, -10, -10, -1, false}, {-10, 0, 0, -10, true}};
  // Every row matches the sign of x1*y2 - y1*x2: (10, 0) then (0, 10) gives 100 and true, and
  // swapped gives -100 and false.
  for (const auto &r : rows)
    EXPECT_EQ(CompareArcPoints(0, 0, r.x1, r.y1, r.x2, r.y2), r.less)
        << r.x1 << "," << r.y1 << " -> " << r.x2 << "," << r.y2;
}

TEST(DrawFile, ClearRecord) {
  TID_DrawRecord s;
  s.X = 3;
  s.Deleted = true;
  s.XYList = {1};
  s.XYCount = 1;
  s.RefID = 7;
  // Clear gives the empty extent, a zero origin, flags off, an empty list and RefID -1.
  s.Clear();
  EXPECT_EQ(ShapeExtent(s), (std::array{1000000, 1000000, -1000000, -1000000}));
  EXPECT_EQ(s.X, 0);
  EXPECT_FALSE(s.Deleted);
  EXPECT_TRUE(s.XYList.empty());
  EXPECT_EQ(s.RefID, -1);
}

// The shapes' coordinate list does what the vector it stands for does.
TEST(DrawRecord, CoordinateListActsAsAVector) {
  // Each case runs the same steps on a TID_XYList and a TID_IntArray, and the results must match,
  // compared both ways.
  struct TCase {
    const char *Name;
    std::function<void(TID_XYList &)> OnList;
    std::function<void(TID_IntArray &)> OnVector;
  };
  const TCase cases[] = {
      {"push", [](auto &l) { for (int i = 0; i < 9; ++i) l.push_back(i * 3); },
       [](auto &v) { for (int i = 0; i < 9; ++i) v.push_back(i * 3); }},
      {"assign list", [](auto &l) { l = {4, 5, 6, 7}; }, [](auto &v) { v = {4, 5, 6, 7}; }},
      {"resize up and down",
       [](auto &l) { l = {1, 2}; l.resize(5); l.resize(3); l.resize(4, 9); },
       [](auto &v) { v = {1, 2}; v.resize(5); v.resize(3); v.resize(4, 9); }},
      {"erase middle", [](auto &l) { l = {1, 2, 3, 4, 5, 6}; l.erase(l.begin() + 2, l.begin() + 4); },
       [](auto &v) { v = {1, 2, 3, 4, 5, 6}; v.erase(v.begin() + 2, v.begin() + 4); }},
      {"insert from itself",
       [](auto &l) { l = {1, 2, 3}; l.insert(l.end(), l.begin(), l.end()); },
       [](auto &v) { v = {1, 2, 3}; const TID_IntArray c = v; v.insert(v.end(), c.begin(), c.end()); }},
      {"insert one", [](auto &l) { l = {1, 3}; l.insert(l.begin() + 1, 2); },
       [](auto &v) { v = {1, 3}; v.insert(v.begin() + 1, 2); }},
      {"clear keeps nothing", [](auto &l) { l = {1, 2, 3}; l.clear(); l.push_back(8); },
       [](auto &v) { v = {1, 2, 3}; v.clear(); v.push_back(8); }},
      {"from a vector", [](auto &l) { l = TID_IntArray{-5, 0, 5}; }, [](auto &v) { v = {-5, 0, 5}; }},
  };
  // The same with the lists' room taken from shared blocks.
  for (const bool pooled : {false, true}) {
    // The optional opens the scope only for the pooled pass and closes it when that pass ends.
    std::optional<TID_XYPoolScope> scope;
    if (pooled)
      scope.emplace();
    for (const TCase &c : cases) {
      TID_XYList list;
      TID_IntArray vector;
      c.OnList(list);
      c.OnVector(vector);
      EXPECT_EQ(list, vector) << c.Name << " pooled " << pooled;
      EXPECT_EQ(TID_IntArray(list), vector) << c.Name << " pooled " << pooled;
      // Lists report pooled only in the pooled pass, and only where the build pools at all.
      EXPECT_EQ(list.pooled(), pooled && ListsPool()) << c.Name;
      EXPECT_GE(list.capacity(), list.size()) << c.Name << " pooled " << pooled;
      // Copies are independent; moves leave the source empty.
      TID_XYList copy = list;
      if (!copy.empty())
        copy[0] += 1;
      EXPECT_EQ(list, vector) << c.Name << " pooled " << pooled;
      TID_XYList moved = std::move(copy);
      EXPECT_TRUE(copy.empty()) << c.Name << " pooled " << pooled;
      EXPECT_EQ(moved.size(), vector.size()) << c.Name << " pooled " << pooled;
    }
  }
  TID_XYList list{1, 2};
  // Out-of-range at() and an impossible resize throw the same exceptions std::vector does.
  EXPECT_THROW(list.at(2), std::out_of_range);
  EXPECT_THROW(list.resize(size_t(-1)), std::length_error);
  EXPECT_EQ(list, (TID_IntArray{1, 2})); // a failed resize keeps the list
}

// Records copied into a drawing own their lists.
TEST(DrawRecord, ShapesOwnTheirLists) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  TID_DrawRecord s;
  s.GraphicType = TID_GraphicType::PolyLine;
  s.XYList = {0, 0, 10, 10};
  s.XYCount = 4;
  for (int i = 0; i < 2500; ++i) { // the slots grow under the records
    s.X = i;
    AddShape(d, s);
  }
  // Changing the source afterwards must not reach the stored copies, first or last, made before
  // and after the slots grew at 900 and 1900 shapes.
  s.XYList[0] = 99;
  EXPECT_EQ(d.Shapes[0].XYList, (TID_IntArray{0, 0, 10, 10}));
  EXPECT_EQ(d.Shapes[2499].XYList, (TID_IntArray{0, 0, 10, 10}));
  // Deleting moves records down without losing or sharing their lists.
  DeleteShape(d, 0);
  EXPECT_EQ(d.ShapeCount, 2499);
  EXPECT_EQ(d.Shapes[0].X, 1);
  EXPECT_EQ(d.Shapes[0].XYList, (TID_IntArray{0, 0, 10, 10}));
}

// Lists whose room lies in shared blocks stay valid wherever their records
// go: copied, moved or swapped out of a drawing that is then cleared,
// destroyed or moved, and after the scope that pooled them has closed.
TEST(DrawRecord, PooledListsOutliveDrawingAndScope) {
  const TID_IntArray points{0, 0, 10, 0, 10, 10, 0, 10, 5, 5, 1, 2};
  auto fill = [&](TID_DrawFileFormat &d, int32_t count) {
    InitDrawFile(d);
    TPointArray p;
    for (size_t k = 0; k < points.size(); k += 2)
      p.push_back({points[k], points[k + 1]});
    for (int32_t i = 0; i < count; ++i)
      AddPolyLine(d, 5, i, 0, p);
  };
  TID_DrawFileFormat a, b;
  TID_DrawRecord copied, moved;
  TID_XYList grown, cleared, longest, tooLong;
  {
    TID_XYPoolScope scope;
    // More lists than one shared block holds, in slots that grow under them.
    fill(a, 30000);
    fill(b, 10);
    EXPECT_EQ(a.Shapes[0].XYList.pooled(), ListsPool());
    EXPECT_EQ(a.Shapes[29999].XYList.pooled(), ListsPool());
    // While the scope is open, lists leave the drawings by several routes: copied, moved, swapped
    // into b, grown past their room, and cleared and refilled.
    copied = a.Shapes[1];
    moved = std::move(a.Shapes[2]);
    std::swap(a.Shapes[3], b.Shapes[0]);
    grown = a.Shapes[4].XYList;
    for (int i = 0; i < 40; ++i)
      grown.push_back(i);
    cleared = a.Shapes[5].XYList;
    cleared.clear();
    cleared.push_back(7);
    longest.resize(0x7FFF, 3);
    tooLong.resize(0x8000, 4);
    // 0x7FFF entries can still be pooled but 0x8000 cannot.
    EXPECT_EQ(longest.pooled(), ListsPool());
    EXPECT_FALSE(tooLong.pooled());
  }
  EXPECT_EQ(moved.XYList.pooled(), ListsPool());
  const TID_DrawRecord copiedLater = moved; // outside a scope: room of its own
  EXPECT_FALSE(copiedLater.XYList.pooled());
  EXPECT_EQ(copiedLater.XYList, points);
  // a is cleared, then takes b (which holds a record swapped in from a) and is cleared again;
  // every list taken out earlier must still read its values.
  ClearDrawFile(a);
  a = std::move(b); // b's records, one of them swapped in from a
  EXPECT_EQ(a.Shapes[0].XYList, points);
  EXPECT_EQ(a.Shapes[9].XYList, points);
  ClearDrawFile(a);
  EXPECT_EQ(copied.XYList, points);
  EXPECT_EQ(moved.XYList, points);
  EXPECT_EQ(grown.size(), points.size() + 40);
  EXPECT_TRUE(std::equal(points.begin(), points.end(), grown.begin()));
  EXPECT_EQ(grown.back(), 39);
  EXPECT_EQ(cleared, (TID_IntArray{7}));
  EXPECT_EQ(longest.size(), 0x7FFFu);
  EXPECT_EQ(longest.back(), 3);
  EXPECT_EQ(tooLong.size(), 0x8000u);
  moved.XYList[0] = 42; // still writable after its drawing is gone
  EXPECT_EQ(moved.XYList[0], 42);
  // A record copied into a drawing inside a scope gets pooled room.
  TID_XYPoolScope scope;
  TID_DrawFileFormat c;
  InitDrawFile(c);
  // AddShape copies the list into the drawing inside the new scope, so the stored list gets pooled
  // room.
  AddShape(c, copied);
  EXPECT_EQ(c.Shapes[0].XYList.pooled(), ListsPool());
  EXPECT_EQ(c.Shapes[0].XYList, points);
}
