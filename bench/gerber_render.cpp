// The PNG rendering of gerber_read, loaded by the tool only when it is asked
// for an image: the reading process itself then loads Qt Core alone, and its
// peak memory is that of reading.

#include "GerberRender.h"

#include <QGuiApplication>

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
  std::printf("gerbv equivalent: gerbv -x png -D %d -B 0 -O %.3fx%.3f -w %dx%d -b '#FFFFFF' "
              "-f '#000000FF' -o OUT.png FILE\n",
              dpi, w.XMin / 1000.0, w.YMin / 1000.0, w.Width, w.Height);
  return 0;
}
