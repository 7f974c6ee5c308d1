#include "GerberRender.h"

#include <gtest/gtest.h>

// A file without shapes leaves the empty extent; its window is still a
// small image around the origin, never a negative size.
TEST(GerberRender, EmptyDrawingGivesASmallWindow) {
  TID_DrawFileFormat drawing;
  InitDrawFile(drawing);
  ASSERT_TRUE(GerberDrawingEmpty(drawing));
  const TGerberWindow w = GerberWindowOf(drawing, 200, 20);
  EXPECT_EQ(w.XMin, -20);
  EXPECT_EQ(w.YMin, -20);
  EXPECT_EQ(w.Width, 9);
  EXPECT_EQ(w.Height, 9);
  const QImage image = RenderGerberDrawing(drawing, w);
  EXPECT_EQ(image.size(), QSize(9, 9));
  int32_t x0, y0, x1, y1;
  EXPECT_FALSE(DarkExtentOf(image, w, x0, y0, x1, y1));
}

// The dark extent of a rendering lies on the window's pixels: a dark block
// at a known place comes back at that place (rows run down from the top).
TEST(GerberRender, DarkExtentMapsPixelsBackToMils) {
  const TGerberWindow w = GerberWindowOfExtent(0, 0, 995, 495, 200, 0);
  ASSERT_EQ(w.Width, 200);
  ASSERT_EQ(w.Height, 100);
  QImage image(w.Width, w.Height, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 10; y < 20; ++y)  // rows 10..19 from the top
    for (int x = 30; x < 50; ++x) // columns 30..49
      image.setPixel(x, y, qRgb(0, 0, 0));
  int32_t x0, y0, x1, y1;
  ASSERT_TRUE(DarkExtentOf(image, w, x0, y0, x1, y1));
  EXPECT_EQ(x0, 150);
  EXPECT_EQ(x1, 250);
  EXPECT_EQ(y0, (100 - 20) * 5);
  EXPECT_EQ(y1, (100 - 10) * 5);
}
