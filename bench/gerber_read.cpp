// Reads a Gerber file, reports the shape count, the read time and the peak
// memory, and optionally renders the drawing to a PNG. The comparison with
// gerbv (when installed) times whole processes on both sides: this tool
// started again to read the file once, and gerbv reading the same file.
// The tool loads Qt Core only; the PNG rendering (Qt Gui) is a module it
// loads when asked for an image.
//
//   gerber_read FILE [--png OUT.png] [--dpi N] [--rs274d TEXT] [--repeat N]
//   gerber_read --once FILE [--rs274d TEXT]   (one read, nothing printed)
//   gerber_read --growth FILE...   (cost per shape of whole-process reads)

#include "Read274.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

namespace {

const char Usage[] =
    "usage: gerber_read FILE [--png OUT.png] [--dpi N] [--rs274d TEXT] [--repeat N]\n"
    "Reads a Gerber file and reports its shape count, extent, read time and\n"
    "peak memory; --png renders the drawing (dpi a divisor of 1000), --rs274d\n"
    "gives the format of an RS-274-D file, --repeat the number of timed reads.\n"
    "With gerbv installed, both programs are also timed as whole processes.\n"
    "gerber_read --growth FILE... reads each file in a process of its own (best\n"
    "of 3) and prints the time and the peak memory per shape, so that files of\n"
    "growing size show whether the cost per shape stays flat.\n";

double BestReadMs(const QString &file, const QString &rs274d, int repeat, TID_DrawFileFormat &d) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    // The drawing of the previous read goes first, so the peak is one read's.
    ClearDrawFile(d);
    ResetGerberTables();
    QElapsedTimer t;
    t.start();
    ReadGerberFile(file, d, rs274d);
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}

double PeakMegabytes(const rusage &usage) {
  return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

struct TProcessRun {
  double Ms = -1;
  double PeakMB = -1;
};

// Runs the program to its end, output discarded; wall time from start to
// end and the child's own peak resident memory.
TProcessRun RunProcess(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TProcessRun run;
  if (failed)
    return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return run;
  clock_gettime(CLOCK_MONOTONIC, &end);
  run.Ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
  run.PeakMB = PeakMegabytes(usage);
  return run;
}

// The best time of the runs, with the peak memory of that run.
TProcessRun BestRun(const std::vector<std::string> &args, int repeat) {
  TProcessRun best;
  for (int i = 0; i < repeat; ++i) {
    const TProcessRun run = RunProcess(args);
    if (run.Ms < 0)
      return TProcessRun{};
    if (best.Ms < 0 || run.Ms < best.Ms)
      best = run;
  }
  return best;
}

// This program's own file, for starting it again and finding its module.
QString ProgramFile(const char *argv0) {
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  return self.isEmpty() ? QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath() : self;
}

using TRenderPng = int (*)(int &, char **, const TID_DrawFileFormat &, int, const char *);

// Renders through the module beside the program; its exit code.
int RenderPng(int &argc, char **argv, const TID_DrawFileFormat &drawing, int dpi,
              const QString &png) {
  const QString module =
      QFileInfo(ProgramFile(argv[0])).absolutePath() + QStringLiteral("/" GERBER_RENDER_MODULE);
  void *handle = dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "error: cannot load the renderer: %s\n", dlerror());
    return 1;
  }
  auto render = reinterpret_cast<TRenderPng>(dlsym(handle, "GerberReadRenderPng"));
  if (!render) {
    std::fprintf(stderr, "error: the renderer %s is not usable\n", qPrintable(module));
    return 1;
  }
  std::fflush(stdout);
  const int code = render(argc, argv, drawing, dpi, QFile::encodeName(png).constData());
  std::fflush(stdout);
  return code; // the module stays loaded: its Qt objects may outlive the call
}

// The cost per shape of files of growing size: each file read by a process
// of its own; the memory per shape is the peak above that of a process that
// reads an empty file.
int Growth(const char *argv0, const QStringList &files) {
  const std::string self = QFile::encodeName(ProgramFile(argv0)).toStdString();
  QTemporaryDir dir;
  const QString emptyFile = dir.filePath(QStringLiteral("empty.gbr"));
  {
    QFile f(emptyFile);
    if (!f.open(QIODevice::WriteOnly) || f.write("M02*") != 4)
      return 1;
  }
  // The whole-process runs go first, while this process is still small.
  const TProcessRun base = BestRun({self, "--once", QFile::encodeName(emptyFile).toStdString()}, 3);
  std::vector<TProcessRun> runs;
  for (const QString &file : files)
    runs.push_back(BestRun({self, "--once", QFile::encodeName(file).toStdString()}, 3));
  std::printf("%10s %10s %10s %10s %12s %14s  %s\n", "MB", "shapes", "ms", "peak MB",
              "ns/shape", "bytes/shape", "file");
  for (size_t i = 0; i < size_t(files.size()); ++i) {
    TID_DrawFileFormat drawing;
    try {
      ResetGerberTables();
      ReadGerberFile(files[qsizetype(i)], drawing, QStringLiteral("%FSLAX35Y35*MOIN*%"));
    } catch (const std::exception &e) {
      std::fprintf(stderr, "error: %s\n", e.what());
      return 1;
    }
    const double shapes = std::max(drawing.ShapeCount, 1);
    const TProcessRun &r = runs[i];
    std::printf("%10.1f %10d %10.1f %10.1f %12.1f %14.1f  %s\n",
                QFileInfo(files[qsizetype(i)]).size() / 1048576.0, drawing.ShapeCount, r.Ms,
                r.PeakMB, (r.Ms - base.Ms) * 1e6 / shapes,
                (r.PeakMB - base.PeakMB) * 1048576.0 / shapes, qPrintable(files[qsizetype(i)]));
    ClearDrawFile(drawing);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  // The whole-process run of the comparison: one read, no application.
  if (argc >= 3 && std::strcmp(argv[1], "--once") == 0) {
    const QString rs274d = argc >= 5 && std::strcmp(argv[3], "--rs274d") == 0
                               ? QString::fromLocal8Bit(argv[4])
                               : QStringLiteral("%FSLAX35Y35*MOIN*%");
    TID_DrawFileFormat drawing;
    try {
      ReadGerberFile(QString::fromLocal8Bit(argv[2]), drawing, rs274d);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "error: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  if (args.size() >= 2 && args[0] == QLatin1String("--growth"))
    return Growth(argv[0], args.mid(1));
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

  // The whole-process runs go first: a child reports at least the peak of
  // the process it was started from, so this one must still be small.
  QString comparison = QStringLiteral("gerbv not installed: no comparison\n");
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (!gerbv.isEmpty()) {
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(file).toStdString();
    const TProcessRun ours =
        BestRun({QFile::encodeName(ProgramFile(argv[0])).toStdString(), "--once", path,
                 "--rs274d", rs274d.toLocal8Bit().toStdString()},
                repeat);
    // gerbv's read plus a cheap RS-274-X write-back, the lightest export it has.
    const TProcessRun theirs =
        BestRun({QFile::encodeName(gerbv).toStdString(), "-x", "rs274x", "-o",
                 QFile::encodeName(dir.filePath(QStringLiteral("out.gbr"))).toStdString(), path},
                repeat);
    if (ours.Ms > 0 && theirs.Ms > 0)
      comparison = QString::asprintf("whole process, ours: %.2f ms, peak %.1f MB\n"
                                     "whole process, gerbv: %.2f ms, peak %.1f MB\n"
                                     "ratio gerbv / ours (whole processes): %.1f\n",
                                     ours.Ms, ours.PeakMB, theirs.Ms, theirs.PeakMB,
                                     theirs.Ms / ours.Ms);
    else
      comparison = QStringLiteral("gerbv comparison failed: no comparison\n");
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
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("read time: %.2f ms (in this process, best of %d)\n", ms, repeat);
  std::printf("peak memory: %.1f MB (this process)\n", PeakMegabytes(self));
  std::fputs(qPrintable(comparison), stdout);

  if (!png.isEmpty() && empty) {
    std::printf("image: none, the drawing is empty\n");
  } else if (!png.isEmpty()) {
    if (dpi <= 0 || dpi > 1000 || 1000 % dpi != 0) {
      std::fprintf(stderr, "error: the resolution must divide 1000 (100, 200, 250, 500, 1000)\n");
      return 2;
    }
    return RenderPng(argc, argv, drawing, dpi, png);
  }
  return 0;
}
