#pragma once
// Renders a Gerber drawing (mils) black on white at a given resolution, for
// comparing the reader's output with another renderer's image of the file.

#include "ID_Draw.h"

#include <QImage>

// The window of a rendering: its lower-left corner in mils and its size in
// pixels at dpi dots per inch.
struct TGerberWindow {
  int32_t XMin = 0;
  int32_t YMin = 0;
  int Width = 1;
  int Height = 1;
  int Dpi = 200;
};

// The drawing's extent with a margin, at dpi (a divisor of 1000, so that a
// pixel is a whole number of mils).
inline TGerberWindow GerberWindowOf(const TID_DrawFileFormat &drawing, int dpi, int32_t margin) {
  const int32_t milsPerPixel = 1000 / dpi;
  TGerberWindow w;
  w.Dpi = dpi;
  w.XMin = drawing.XMin - margin;
  w.YMin = drawing.YMin - margin;
  w.Width = int((int64_t(drawing.XMax) + margin - w.XMin) / milsPerPixel + 1);
  w.Height = int((int64_t(drawing.YMax) + margin - w.YMin) / milsPerPixel + 1);
  return w;
}

inline QImage RenderGerberDrawing(const TID_DrawFileFormat &drawing, const TGerberWindow &w) {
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
