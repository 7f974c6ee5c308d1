// The PNG rendering of gerber_read, loaded by the tool only when it is asked
// for an image: the reading process itself then loads Qt Core alone, and its
// peak memory is that of reading.

#include "GerberRender.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int
GerberReadRenderPng(int &argc, char **argv, const TID_DrawFileFormat &drawing, int dpi,
                    const char *png) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(png);
  const TGerberWindow w = GerberWindowOf(drawing, dpi, 20);
  if (int64_t(w.Width) * w.Height > 400000000) {
    std::fprintf(stderr, "error: image of %d x %d pixels is too large\n", w.Width, w.Height);
    return 1;
  }
  if (!RenderGerberDrawing(drawing, w).save(out)) {
    std::fprintf(stderr, "error: cannot write %s\n", qPrintable(out));
    return 1;
  }
  std::printf("image: %s, %d x %d pixels at %d dpi, lower left at (%d, %d) mils\n", qPrintable(out),
              w.Width, w.Height, dpi, w.XMin, w.YMin);
  // gerbv refuses a window wider or higher than 2,000 pixels: beyond that the
  // comparison image is made at a resolution divided by a whole number.
  constexpr int GerbvMaxPixels = 2000;
  const int divisor = (std::max(w.Width, w.Height) + GerbvMaxPixels - 1) / GerbvMaxPixels;
  const int gerbvDpi = std::max(dpi / std::max(divisor, 1), 1);
  const int gerbvWidth = int(std::min<int64_t>(int64_t(w.Width) * gerbvDpi / dpi, GerbvMaxPixels));
  const int gerbvHeight = int(std::min<int64_t>(int64_t(w.Height) * gerbvDpi / dpi, GerbvMaxPixels));
  if (gerbvDpi != dpi)
    std::printf("gerbv's window holds at most %d pixels a side: its image is at %d dpi\n",
                GerbvMaxPixels, gerbvDpi);
  std::printf("gerbv equivalent: gerbv -x png -D %d -B 0 -O %.3fx%.3f -w %dx%d -b '#FFFFFF' "
              "-f '#000000FF' -o OUT.png FILE\n",
              gerbvDpi, w.XMin / 1000.0, w.YMin / 1000.0, std::max(gerbvWidth, 1),
              std::max(gerbvHeight, 1));
  return 0;
}
