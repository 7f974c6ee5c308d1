// Reads a KiCad file and reports the part count and the read time (best of
// the repeats). Without a file it writes a 5 MB board in the layout of
// current board files into a temporary folder and reads that.
//
//   kicad_read [FILE] [--repeat N]

#include "KiCAD_IO.h"
#include "UtilFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char Usage[] = "usage: kicad_read [FILE] [--repeat N]\n"
                     "Reads a KiCad file and reports its part count and read time; without\n"
                     "FILE it reads a generated 5 MB board.\n";

// The loop below stops at the first footprint that carries the board past this size, so the
// written file is a little over 5 MiB, and the size printed after writing uses the same 1024-based
// megabytes.
constexpr qsizetype GeneratedSize = 5 * 1024 * 1024;

// One footprint in the layout of a current board file (tab-indented, a list
// a line), kept to one pad so that 5 MB hold about 20,000 of them.
QByteArray Footprint(int n) {
  const bool resistor = n % 2 == 0;
  const QByteArray ref = (resistor ? "R" : "C") + QByteArray::number(n + 1);
  // Footprints are laid out 200 to a row at a 2.54 pitch: n = 201 gives x = 12.5400 and y =
  // 12.5400.
  const QByteArray x = QByteArray::number(10 + (n % 200) * 2.54, 'f', 4);
  const QByteArray y = QByteArray::number(10 + (n / 200) * 2.54, 'f', 4);
  // The first group is the hex of 0x10000000 + n, so each uuid is distinct. For n = 5 the uuid is
  // 10000005-1e2f-4a5b-8c9d-000000000005.
  QByteArray uuid = QByteArray::number(0x10000000u + unsigned(n), 16);
  uuid += "-1e2f-4a5b-8c9d-00000000" + QByteArray::number(n % 10000).rightJustified(4, '0');
  return "\t(footprint \"" + QByteArray(resistor ? "Resistor_SMD:R_0603" : "Capacitor_SMD:C_0603") +
         "_1608Metric\"\n"
         "\t\t(layer \"" +
         (n % 5 == 0 ? "B.Cu" : "F.Cu") +
         "\")\n"
         "\t\t(uuid \"" +
         uuid +
         "\")\n"
         "\t\t(at " +
         x + " " + y + " " + (n % 4 == 0 ? "90" : "0") +
         ")\n"
         "\t\t(property \"Reference\" \"" +
         ref +
         "\"\n"
         "\t\t)\n"
         "\t\t(property \"Value\" \"" +
         (resistor ? "10k" : "100n") +
         "\"\n"
         "\t\t)\n"
         "\t\t(attr smd)\n"
         "\t\t(pad \"1\" smd roundrect\n"
         "\t\t\t(at -0.79 0)\n"
         "\t\t)\n"
         "\t)\n";
}

QByteArray GeneratedBoard(int &footprints) {
  QByteArray board = "(kicad_pcb\n\t(version 20241229)\n\t(generator \"pcbnew\")\n"
                     "\t(generator_version \"9.0\")\n";
  board.reserve(GeneratedSize + 4096);
  footprints = 0;
  // The footprint count is passed back through the reference, and the closing parenthesis is
  // appended only after the size is reached.
  while (board.size() < GeneratedSize)
    board += Footprint(footprints++);
  board += ")\n";
  return board;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString file;
  int repeat = 5;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == QLatin1String("--repeat") && i + 1 < args.size()) {
      // A missing or non-numeric count reads as 0, which is raised to 1 so at least one read is
      // timed.
      repeat = std::max(1, args[++i].toInt());
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::fputs(Usage, stdout);
      return 0;
    } else if (file.isEmpty()) {
      file = a;
    } else {
      std::fputs(Usage, stderr);
      return 2;
    }
  }

  // The directory outlives the if block so the generated file stays on disk through every read
  // below.
  QTemporaryDir dir;
  if (file.isEmpty()) {
    int footprints = 0;
    const QByteArray board = GeneratedBoard(footprints);
    file = dir.filePath(QStringLiteral("generated.kicad_pcb"));
    QFile out(file);
    // A short write counts as a failure, just like a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(board) != board.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    out.close();
    std::printf("generated board: %d footprints, %.2f MB\n", footprints,
                board.size() / (1024.0 * 1024.0));
  }

  double best = 1e300;
  qsizetype parts = 0;
  try {
    for (int i = 0; i < repeat; ++i) {
      // The parts are cleared before each read, so the count reported is that of a single read,
      // not a total across repeats.
      KiCadParts.clear();
      QElapsedTimer t;
      t.start();
      ReadKiCadFile(file);
      best = std::min(best, t.nsecsElapsed() / 1e6);
      parts = KiCadParts.size();
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("%s: %lld parts, application %s, read in %.2f ms (best of %d)\n",
              qPrintable(QFileInfo(file).fileName()), static_cast<long long>(parts),
              qPrintable(KiCadApplication), best, repeat);
  return 0;
}
