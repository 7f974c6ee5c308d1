/*
 * Turns a drawing's extent in mils into a pixel window, renders the drawing black on white over
 * that window, and measures an image's dark pixels back in mils. A window from GerberWindowOf or
 * GerberWindowOfExtent goes to both RenderGerberDrawing and DarkExtentOf, so the two agree on
 * origin, size and scale.
 */
#include "GerberRender.h"

#include <QColor>

#include <algorithm>

TGerberWindow GerberWindowOfExtent(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, int dpi,
                                   int32_t margin) {
  const int32_t milsPerPixel = 1000 / dpi;
  TGerberWindow w;
  w.Dpi = dpi;
  w.XMin = xMin - margin;
  w.YMin = yMin - margin;
  // Both edges count, hence the +1: at 200 dpi (5 mils a pixel), extent 0..1000 with margin 50
  // gives XMin -50 and Width 1100 / 5 + 1 = 221.
  w.Width = int((int64_t(xMax) + margin - w.XMin) / milsPerPixel + 1);
  w.Height = int((int64_t(yMax) + margin - w.YMin) / milsPerPixel + 1);
  return w;
}

TGerberWindow GerberWindowOf(const TID_DrawFileFormat &drawing, int dpi, int32_t margin) {
  if (GerberDrawingEmpty(drawing))
    return GerberWindowOfExtent(0, 0, 0, 0, dpi, margin);
  return GerberWindowOfExtent(drawing.XMin, drawing.YMin, drawing.XMax, drawing.YMax, dpi, margin);
}

QImage RenderGerberDrawing(const TID_DrawFileFormat &drawing, const TGerberWindow &w) {
  QImage image(w.Width, w.Height, QImage::Format_RGB32);
  const int32_t milsPerPixel = 1000 / w.Dpi;
  TID_ViewPort vp;
  InitViewPortBitmap(vp, image, w.Width * milsPerPixel, w.Height * milsPerPixel, w.XMin, w.YMin);
  FillBackground(vp, clWhite);
  SetColors(vp, clBlack, clBlack);
  for (int32_t i = 0; i < drawing.ShapeCount; ++i)
    DrawShape(vp, drawing.Shapes[size_t(i)]);
  ReleaseViewPortBitmap(vp);
  return image;
}

bool DarkExtentOf(const QImage &image, const TGerberWindow &w, int32_t &xMin, int32_t &yMin,
                  int32_t &xMax, int32_t &yMax) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0)
    return false;
  // Rows run down from the window's top edge; a pixel covers milsPerPixel.
  const int32_t milsPerPixel = 1000 / w.Dpi;
  xMin = w.XMin + left * milsPerPixel;
  xMax = w.XMin + (right + 1) * milsPerPixel;
  // The largest dark row index sets yMin: with Height 221 and dark rows 10..20, yMin is YMin + 200
  // * 5 and yMax is YMin + 211 * 5.
  yMin = w.YMin + (image.height() - 1 - bottom) * milsPerPixel;
  yMax = w.YMin + (image.height() - top) * milsPerPixel;
  return true;
}
