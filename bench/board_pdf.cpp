// The PDF outputs of a job whose top copper is a large Gerber layer: the
// layer read as Board > Read Gerbers reads it, then Report > Board Image
// printed to a PDF file (all four kinds of parts) and Report > Smart .PDF,
// through the program's own code. Prints the time of each step, the peak
// resident memory of each step and the memory held after it, so that the
// outputs can be held against the read of the layer in one run.
//
//   board_pdf LAYER.gbr OUT_PREFIX   writes OUT_PREFIX_image.pdf and
//                                    OUT_PREFIX_SMT.pdf
//   board_pdf --big-job OUT_PREFIX   the same outputs of the benchmarks'
//                                    20,000-part job (bench/BenchJob.h)

#include "BenchJob.h"
#include "BoardView.h"
#include "MainScrn.h"
#include "Messages.h"
#include "PrintOptions.h"
#include "ReadGerbers.h"
#include "SmartPdf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>

namespace {

const char Usage[] = "usage: board_pdf LAYER.gbr OUT_PREFIX\n"
                     "       board_pdf --big-job OUT_PREFIX\n"
                     "Reads the layer as the job's top copper and writes OUT_PREFIX_image.pdf\n"
                     "(Report > Board Image to a PDF file) and OUT_PREFIX_SMT.pdf (Report >\n"
                     "Smart .PDF), printing each step's time, its peak resident memory and the\n"
                     "memory held after it. --big-job draws the benchmarks' 20,000-part job\n"
                     "instead of a layer.\n";

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double StatusMegabytes(const char *key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray prefix = QByteArray(key) + ':';
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(prefix))
      return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

// The peak of the next step alone: the kernel's high-water mark starts again
// from what the process holds now.
void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}

double Step(const char *name, const std::function<void()> &step) {
  malloc_trim(0);
  const double before = StatusMegabytes("VmRSS");
  ResetPeak();
  QElapsedTimer t;
  t.start();
  step();
  const double ms = t.nsecsElapsed() / 1e6;
  const double peak = StatusMegabytes("VmHWM");
  malloc_trim(0);
  std::printf("%-12s %9.0f ms   peak %7.1f MB   before %7.1f MB   after %7.1f MB\n", name, ms, peak,
              before, StatusMegabytes("VmRSS"));
  std::fflush(stdout);
  return ms;
}

double FileMegabytes(const QString &path) {
  return QFileInfo(path).size() / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Usage, argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool bigJob = std::strcmp(argv[1], "--big-job") == 0;
  const QString layer = QString::fromLocal8Bit(argv[1]);
  const QString prefix = QString::fromLocal8Bit(argv[2]);

  TMessageRecorder messages; // no dialog waits for an answer
  BenchJob::TBigJob job(bigJob ? BenchJob::PartCount : 0, bigJob ? BenchJob::ShapesPerLayer : 0);
  if (bigJob) {
    BenchJob::SetBoardOutline();
    job.OpenPackageLibrary();
  }
  TMainForm main;
  TBoardForm view; // fills the drawing's hooks

  double readMs = 0;
  if (!bigJob) {
    readMs = Step("read layer", [&] {
      const TLayerRead read = ReadLayerGerber(layer, BoardRGB(192, 192, 192));
      if (!read.Complete)
        std::fprintf(stderr, "the layer was not read whole\n");
    });
    // Save Layer, then the window closed, which lets its image go.
    Step("save layer", [] {
      CopyGerberLayer(GerberImage, TopCopperLayer);
      BuildClipArray(TopCopperLayer);
      ComputeBoardExtents();
      ClearDrawFile(GerberImage);
    });
    std::printf("shapes       %d\n", TopCopperLayer.ShapeCount);
  }
  PrintParts = TPrintParts{true, true, true, true};
  const TBoardDrawing drawing = BoardPrintHooks.Drawing();
  const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), false);

  const QString image = prefix + QStringLiteral("_image.pdf");
  const double imageMs = Step("board image", [&] {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(image);
    PrintBoardImage(printer, sides, drawing);
  });
  const QString smart = prefix + QStringLiteral("_SMT.pdf");
  const double smartMs = Step("smart pdf", [&] { WriteSmartPdf(smart, sides, drawing); });

  std::printf("files        %s %.1f MB, %s %.1f MB\n", qPrintable(image), FileMegabytes(image),
              qPrintable(smart), FileMegabytes(smart));
  if (readMs > 0)
    std::printf("ratio        board image %.1fx, smart pdf %.1fx the read\n", imageMs / readMs,
                smartMs / readMs);
  for (const QString &m : messages.Texts())
    std::fprintf(stderr, "message: %s\n", qPrintable(m));
  return 0;
}
