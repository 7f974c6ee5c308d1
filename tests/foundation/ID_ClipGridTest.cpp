/*
 * Tests TID_ClipArray, a grid that splits a drawing's extent into 20 by 20 cells and keeps, in
 * each cell, the ids and regions of the shapes that touch it. It also tests the Search and point
 * lookups built on that grid. GridDrawing makes a 0..2000 drawing with 100-unit cells and builds
 * the grid from its shapes. Queries then check which ids come back, how points round to cells and
 * how cell lists grow.
 */
#include "ID_Draw.h"

#include <gtest/gtest.h>

namespace {

// Sets the first field to 0 and the rest to left, bottom, right, top.
TID_Rect Box(int32_t l, int32_t b, int32_t r, int32_t t) {
  return TID_Rect{0, l, b, r, t};
}

// A drawing spanning 0..2000 in both axes (cell size 100) with the given
// rectangles as shapes.
TID_DrawFileFormat GridDrawing(std::initializer_list<TID_Rect> boxes) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  for (const TID_Rect &b : boxes)
    AddSolidRect(d, 0, 0, b.Left, b.Bot, b.Right, b.Top);
  // The extent is set by hand after adding the shapes, so the cells are exactly 100 units whatever
  // the shapes cover.
  d.XMin = d.YMin = 0;
  d.XMax = d.YMax = 2000;
  BuildClipArray(d);
  return d;
}

} // namespace

TEST(ClipGrid, FindCellRoundsAndClamps) {
  TID_ClipArray grid;
  grid.Clear();
  int32_t col = 77, row = 77;
  grid.FindCell({49, 0}, col, row); // inactive: untouched
  EXPECT_EQ(col, 77);
  // A 2000 by 1000 span over 20 cells gives a CellWidth of 100 and a CellHeight of 50.
  grid.SetSpan(Box(0, 0, 2000, 1000));
  EXPECT_DOUBLE_EQ(grid.CellWidth, 100.0);
  EXPECT_DOUBLE_EQ(grid.CellHeight, 50.0);
  struct Row {
    int32_t x, col;
  } rows[] = {{49, 0}, {50, 1}, {149, 1}, {150, 2}, {1950, 19}, {2000, 19}, {-5, 0}, {2500, 19}};
  for (const auto &r : rows) {
    grid.FindCell({r.x, 0}, col, row);
    EXPECT_EQ(col, r.col) << r.x;
  }
  grid.FindCell({0, 1000}, col, row);
  EXPECT_EQ(row, 19);
  // y 24 / 50 = 0.48, which rounds to row 0.
  grid.FindCell({0, 24}, col, row);
  EXPECT_EQ(row, 0);

  grid.SetSpan(Box(5, 0, 5, 1000)); // zero width: points on the edge go to column 0
  grid.FindCell({5, 500}, col, row);
  EXPECT_EQ(col, 0);
  // Row 500 / 50 = 10.
  EXPECT_EQ(row, 10);
}

// Three columns by two rows means six cells hold item 0, yet Search over the whole drawing must
// return it only once.
TEST(ClipGrid, ShapeSpanningCellsFoundOnce) {
  // Columns 3..5 and rows 7..8: x 300..500, y 700..800.
  TID_DrawFileFormat d = GridDrawing({Box(300, 700, 500, 800)});
  int entries = 0;
  for (auto &column : d.ClipArray.Cells)
    for (auto &cell : column)
      for (int i = 0; i < cell.Alloc; ++i)
        entries += cell.RGList[size_t(i)].Item == 0;
  EXPECT_EQ(entries, 6);
  // After the build, CellSpan covers the whole grid, 0..19 both ways.
  EXPECT_EQ(d.ClipArray.CellSpan, (TID_Rect{0, 0, 0, 19, 19}));

  TID_IntArray ids;
  EXPECT_TRUE(d.Search(Box(0, 0, 2000, 2000), ids));
  EXPECT_EQ(ids, (TID_IntArray{0}));
  EXPECT_EQ(d.ClipArray.CellSpan, (TID_Rect{0, 0, 0, 19, 19}));
  // Search must leave no shape marked Selected.
  for (int i = 0; i < d.ShapeCount; ++i)
    EXPECT_FALSE(d.Shapes[size_t(i)].Selected);
}

TEST(ClipGrid, SearchBordersAndExistingList) {
  TID_DrawFileFormat d = GridDrawing({Box(100, 100, 200, 200), Box(1000, 1000, 1100, 1100)});
  TID_IntArray ids;
  // The query box has right < left, yet it touches box 0 at (200, 200), so borders count as hits;
  // the cell span becomes columns and rows 2..3.
  EXPECT_TRUE(d.Search(Box(250, 200, 200, 260), ids)); // touches the top-right corner only
  EXPECT_EQ(ids, (TID_IntArray{0}));
  EXPECT_EQ(d.ClipArray.CellSpan, (TID_Rect{0, 2, 2, 3, 3}));

  // Search appends to a list that is not empty and returns false when it adds nothing, leaving the
  // old entries untouched.
  ids = {4, 1};
  EXPECT_FALSE(d.Search(Box(1050, 1050, 1060, 1060), ids));
  EXPECT_EQ(ids, (TID_IntArray{4, 1}));
  EXPECT_TRUE(d.Search(Box(0, 0, 2000, 2000), ids));
  EXPECT_EQ(ids, (TID_IntArray{4, 1, 0}));
  ids.clear();
  // 1101 lies just past the second box's edge at 1100, so nothing is found.
  EXPECT_FALSE(d.Search(Box(1101, 1101, 1300, 1300), ids));
}

TEST(ClipGrid, SearchNeedsActiveGridAndShapes) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  TID_IntArray ids;
  AddSolidCircle(d, 0, 0, 10);
  // Search returns false both before the grid is built and when ShapeCount is 0, and adds nothing
  // to the list.
  EXPECT_FALSE(d.Search(Box(-100, -100, 100, 100), ids)); // grid not built
  BuildClipArray(d);
  d.ShapeCount = 0;
  EXPECT_FALSE(d.Search(Box(-100, -100, 100, 100), ids));
  EXPECT_TRUE(ids.empty());
}

// Each cell starts with 10 slots; the tenth Add takes the last slot, and the list then grows by 10
// to 20.
TEST(ClipGrid, CellRoomGrowsByTen) {
  TID_ClipArray grid;
  grid.Clear();
  grid.SetSpan(Box(0, 0, 2000, 2000));
  const TID_RGCell &cell = grid.Cells[0][0];
  EXPECT_EQ(cell.RGList.size(), 10u);
  for (int i = 0; i < 9; ++i)
    grid.Add(i, Box(0, 0, 10, 10));
  EXPECT_EQ(cell.RGList.size(), 10u);
  // The region is given reversed but stored ordered as (0, 0, 10, 10), with X set to 5.
  grid.Add(9, Box(10, 10, 0, 0));
  EXPECT_EQ(cell.Alloc, 10);
  EXPECT_EQ(cell.RGList.size(), 20u);
  EXPECT_EQ(cell.RGList[9].Reg, Box(0, 0, 10, 10));
  EXPECT_EQ(cell.RGList[9].X, 5);
}

TEST(ClipGrid, PointQueries) {
  TID_ClipArray grid;
  grid.Clear();
  grid.SetSpan(Box(0, 0, 2000, 2000));
  grid.Add(3, Box(0, 0, 40, 40));
  grid.Add(5, Box(20, 20, 30, 30));
  int32_t item = 0;
  // Find returns the first item whose region holds the point and puts that region in LastRegion; a
  // miss sets item to -1.
  EXPECT_TRUE(grid.Find({25, 25}, item));
  EXPECT_EQ(item, 3);
  EXPECT_EQ(grid.LastRegion, Box(0, 0, 40, 40));
  EXPECT_FALSE(grid.Find({45, 45}, item));
  EXPECT_EQ(item, -1);
  TID_IntArray ids{99};
  // FindList replaces the list's contents (99 is gone) with every match in order, and LastItem is
  // the last of them.
  EXPECT_TRUE(grid.FindList({25, 25}, ids));
  EXPECT_EQ(ids, (TID_IntArray{3, 5}));
  EXPECT_EQ(grid.LastItem, 5);
  TID_Rect cells;
  // Corners may come in any order: x 40..160 gives columns 0..2 (0.4 rounds to 0, 1.6 to 2) and y
  // 100..1000 gives rows 1..10.
  grid.XY2Cell(Box(160, 1000, 40, 100), cells);
  EXPECT_EQ(cells, (TID_Rect{0, 0, 1, 2, 10}));
  // After Free the grid finds nothing and the cell lists are empty.
  grid.Free();
  EXPECT_FALSE(grid.Find({25, 25}, item));
  EXPECT_TRUE(grid.Cells[0][0].RGList.empty());
}
