// Reads a Gerber file, reports the shape count and the read time, and
// optionally renders the drawing to a PNG. When gerbv is installed its own
// read of the same file is timed for comparison.
//
//   gerber_read FILE [--png OUT.png] [--dpi N] [--rs274d TEXT] [--repeat N]

#include "GerberRender.h"
#include "Read274.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char Usage[] =
    "usage: gerber_read FILE [--png OUT.png] [--dpi N] [--rs274d TEXT] [--repeat N]\n"
    "Reads a Gerber file and reports its shape count, extent and read time;\n"
    "--png renders the drawing (dpi a divisor of 1000), --rs274d gives the\n"
    "format of an RS-274-D file, --repeat the number of timed reads.\n";

double BestReadMs(const QString &file, const QString &rs274d, int repeat, TID_DrawFileFormat &d) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    ResetGerberTables();
    QElapsedTimer t;
    t.start();
    ReadGerberFile(file, d, rs274d);
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}

// gerbv's read (plus a cheap RS-274-X write-back, the lightest export it has).
double GerbvReadMs(const QString &gerbv, const QString &file, int repeat) {
  QTemporaryDir dir;
  double best = -1;
  for (int i = 0; i < repeat; ++i) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(gerbv, {QStringLiteral("-x"), QStringLiteral("rs274x"), QStringLiteral("-o"),
                    dir.filePath(QStringLiteral("out.gbr")), file});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
      return -1;
    const double ms = t.nsecsElapsed() / 1e6;
    best = best < 0 ? ms : std::min(best, ms);
  }
  return best;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString file, png, rs274d = QStringLiteral("%FSLAX35Y35*MOIN*%");
  int dpi = 200, repeat = 3;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--png") && hasValue)
      png = args[++i];
    else if (a == QLatin1String("--dpi") && hasValue)
      dpi = args[++i].toInt();
    else if (a == QLatin1String("--rs274d") && hasValue)
      rs274d = args[++i];
    else if (a == QLatin1String("--repeat") && hasValue)
      repeat = std::max(1, args[++i].toInt());
    else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::fputs(Usage, stdout);
      return 0;
    } else
      file = a;
  }
  if (file.isEmpty()) {
    std::fputs(Usage, stderr);
    return 2;
  }

  TID_DrawFileFormat drawing;
  double ms = 0;
  try {
    ms = BestReadMs(file, rs274d, repeat, drawing);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  const bool empty = GerberDrawingEmpty(drawing);
  std::printf("file: %s\nshapes: %d\n", qPrintable(file), drawing.ShapeCount);
  if (empty)
    std::printf("extent (mils): empty drawing\n");
  else
    std::printf("extent (mils): %d %d .. %d %d\n", drawing.XMin, drawing.YMin, drawing.XMax,
                drawing.YMax);
  std::printf("read time: %.2f ms\n", ms);

  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (!gerbv.isEmpty()) {
    const double g = GerbvReadMs(gerbv, file, repeat);
    if (g > 0)
      std::printf("gerbv read time: %.2f ms\nratio gerbv / ours: %.1f\n", g, g / ms);
  } else {
    std::printf("gerbv not installed: no comparison\n");
  }
  if (!png.isEmpty() && empty) {
    std::printf("image: none, the drawing is empty\n");
  } else if (!png.isEmpty()) {
    if (dpi <= 0 || dpi > 1000 || 1000 % dpi != 0) {
      std::fprintf(stderr, "error: the resolution must divide 1000 (100, 200, 250, 500, 1000)\n");
      return 2;
    }
    const TGerberWindow w = GerberWindowOf(drawing, dpi, 20);
    if (int64_t(w.Width) * w.Height > 400000000) {
      std::fprintf(stderr, "error: image of %d x %d pixels is too large\n", w.Width, w.Height);
      return 1;
    }
    if (!RenderGerberDrawing(drawing, w).save(png)) {
      std::fprintf(stderr, "error: cannot write %s\n", qPrintable(png));
      return 1;
    }
    std::printf("image: %s, %d x %d pixels at %d dpi, lower left at (%d, %d) mils\n",
                qPrintable(png), w.Width, w.Height, dpi, w.XMin, w.YMin);
    std::printf("gerbv equivalent: gerbv -x png -D %d -B 0 -O %.3fx%.3f -w %dx%d -b '#FFFFFF' "
                "-f '#000000FF' -o OUT.png FILE\n",
                dpi, w.XMin / 1000.0, w.YMin / 1000.0, w.Width, w.Height);
  }
  return 0;
}
