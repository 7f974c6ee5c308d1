#include "ID_Draw.h"
#include "ViewPortBatch.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr TColor kRed = 0x0000FF;
constexpr int kSize = 120;

using TDraw = std::function<void(TViewPortBatch &, TID_ViewPort &)>;

// The shapes drawn through a batch on a view port mapped 1:1 onto the
// painter's page, origin at the bottom left.
void DrawOn(QPainter &painter, const TDraw &draw) {
  TID_ViewPort vp;
  InitViewPort(vp, &painter, kSize, kSize, kSize, kSize, 0, 0);
  SetColors(vp, kRed, kRed);
  TViewPortBatch batch(vp);
  draw(batch, vp);
  batch.Flush();
}

QImage White() {
  QImage image(kSize, kSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Drawn on a bitmap: the view port's own primitives, shape by shape.
QImage OnBitmap(const TDraw &draw) {
  QImage image = White();
  QPainter painter(&image);
  DrawOn(painter, draw);
  painter.end();
  return image;
}

// Drawn on a page that records drawing commands, as a PDF does: the shapes
// are gathered; the page is then played onto a bitmap.
QImage OnRecordingPage(const TDraw &draw) {
  QPicture picture;
  {
    QPainter painter(&picture);
    DrawOn(painter, draw);
  }
  QImage image = White();
  QPainter painter(&image);
  painter.drawPicture(0, 0, picture);
  painter.end();
  return image;
}

bool Lit(const QImage &image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
         image.pixel(x, y) != qRgb(255, 255, 255);
}

// Pixels lit in one image with nothing lit within a pixel of them in the
// other.
int Unmatched(const QImage &a, const QImage &b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (!Lit(a, x, y))
        continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = Lit(b, x + dx, y + dy);
      n += !near;
    }
  return n;
}

} // namespace

TEST(ViewPortBatch, GatheredShapesLookAsTheShapesDrawnOneByOne) {
  const TDraw draw = [](TViewPortBatch &batch, TID_ViewPort &vp) {
    batch.SolidCircle(20, 100, 6);
    batch.SolidCircle(40, 100, 6);
    batch.SolidCircle(60, 100, 3);
    batch.SolidRect(10, 60, 30, 70);
    batch.SolidRect(50, 60, 55, 80);
    SetPenWidth(vp, 4);
    batch.Line(10, 20, 50, 20);
    batch.Line(50, 20, 50, 45); // goes on from the last end
    batch.Line(80, 30, 80, 30); // a line of no length: the pen's round cap
    SetPenWidth(vp, 1);
    batch.Line(70, 10, 110, 50);
  };
  const QImage bitmap = OnBitmap(draw), page = OnRecordingPage(draw);
  EXPECT_EQ(Unmatched(bitmap, page), 0);
  EXPECT_EQ(Unmatched(page, bitmap), 0);
  EXPECT_TRUE(Lit(page, 80, kSize - 30)) << "the dot of a line of no length";
}

TEST(ViewPortBatch, ATraceGoingOnPastAFullBatchStartsAfreshWhereItIs) {
  // A batch is drawn when it is full; the trace's next segment then begins
  // a new path with a move, not a line from the page's corner.
  const TDraw draw = [](TViewPortBatch &batch, TID_ViewPort &vp) {
    SetPenWidth(vp, 2);
    batch.Line(60, 20, 100, 20);
    for (int i = 0; i < (1 << 16); ++i)
      batch.SolidRect(2, 2, 3, 3);
    batch.Line(100, 20, 100, 60);
  };
  const QImage page = OnRecordingPage(draw);
  EXPECT_TRUE(Lit(page, 100, kSize - 40));
  // On the way from the page's top left corner to the trace.
  EXPECT_FALSE(Lit(page, 50, 30));
  EXPECT_EQ(Unmatched(page, OnBitmap(draw)), 0);
}
