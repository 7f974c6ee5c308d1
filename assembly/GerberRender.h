#pragma once
// Renders a Gerber drawing (mils) black on white at a given resolution, for
// comparing the reader's output with another renderer's image of the file.

#include "ID_Draw.h"
#include "Read274.h" // GerberDrawingEmpty

#include <QImage>
#include <QRect>

// The window of a rendering: its lower-left corner in mils and its size in
// pixels at dpi dots per inch.
struct TGerberWindow {
  int32_t XMin = 0;
  int32_t YMin = 0;
  int Width = 1;
  int Height = 1;
  int Dpi = 200;
};

// The extent (mils) with a margin, at dpi (a divisor of 1000, so that a
// pixel is a whole number of mils). An empty drawing gives the margin
// around the origin.
TGerberWindow GerberWindowOf(const TID_DrawFileFormat &drawing, int dpi, int32_t margin);
TGerberWindow GerberWindowOfExtent(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, int dpi,
                                   int32_t margin);

QImage RenderGerberDrawing(const TID_DrawFileFormat &drawing, const TGerberWindow &w);

// The extent (mils) of the dark pixels of an image rendered over the window,
// as xMin, yMin, xMax, yMax; false when no pixel is dark.
bool DarkExtentOf(const QImage &image, const TGerberWindow &w, int32_t &xMin, int32_t &yMin,
                  int32_t &xMax, int32_t &yMax);
