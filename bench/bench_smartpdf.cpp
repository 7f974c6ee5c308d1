// The smart PDF on a large job: 10,000 placed parts, half on each side.
// The button step (parts read, boxes mapped on both pages, the fields added
// to the PDF) should stay under 1 s, the whole file under 5 s. The first
// two benchmarks draw the board with a stand-in that outlines every part;
// the last one with the assembly view's own drawing (six Gerber layers,
// the parts from their packages, as Report > Smart .PDF does).
// TW_BENCH_PDF names a file to keep the result in.

#include "BoardView.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "Messages.h"
#include "SmartPdf.h"
#include "TW_Data.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include "BenchJob.h"
#include "BenchMain.h"
#include <benchmark/benchmark.h>
#include <tuple>

namespace {

constexpr int Parts = 10000;
const TBoardExtents Board{10000, 7000, 0, 10000};

void Fill(TDataTable &bom, TDataTable &decals) {
  bom.DisableControls();
  for (int i = 0; i < Parts; ++i) {
    bom.Append();
    const auto set = [&bom](const char *name, const QVariant &v) {
      bom.FieldByName(QString::fromLatin1(name)).SetValue(v);
    };
    const QString ref = QStringLiteral("R%1").arg(i + 1);
    set("RefStr", ref);
    set("RefType", QStringLiteral("R"));
    set("SortNum", i + 1);
    set("PartNum", i % 10 ? QStringLiteral("PN-%1").arg(i % 500) : QStringLiteral("UNASSIGNED"));
    set("SCH_Value", QStringLiteral("10K"));
    set("BOM_Value", QStringLiteral("10K"));
    set("Package", i % 4 ? QStringLiteral("R0603") : QStringLiteral("SOIC8"));
    set("PCBDecal", QStringLiteral("R0603"));
    set("Desc", QStringLiteral("Resistor thick film 10K 1% (0.1W) of item %1").arg(i % 500));
    set("Side", i % 2 ? QStringLiteral("B") : QStringLiteral("T"));
    set("Stuffed", true);
    set("InBOM", true);
    set("InPCB", true);
    set("XLocation", 100 + (i % 100) * 98);
    set("YLocation", 100 + (i / 100) * 68);
    set("Rotation", (i % 8) * 45);
    set("PageNum", 0);
    set("PageColor", 0);
    bom.Post();
  }
  bom.EnableControls();
  for (const auto &[name, w, h] : {std::tuple{"R0603", 30, 15}, std::tuple{"SOIC8", 100, 120}}) {
    decals.Append();
    const auto set = [&decals](const char *field, const QVariant &v) {
      decals.FieldByName(QString::fromLatin1(field)).SetValue(v);
    };
    set("PackageName", QString::fromLatin1(name));
    set("MinX", -w);
    set("MaxX", w);
    set("MinY", -h);
    set("MaxY", h);
    for (const char *f : {"PinCount", "PinPitch", "Pin1X", "Pin1Y"})
      set(f, 0);
    set("PitchType", QString());
    set("Desc", QString::fromLatin1(name));
    set("TimeStamp", QDateTime::currentDateTime());
    set("SMTPart", true);
    decals.Post();
  }
}

struct TJob {
  TMessageRecorder messages;
  TTW_Data data;
  TID_ViewPort vp;
  TBoardDrawing drawing;
  TJob() {
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreatePackageTable(*data.LocalDecals);
    Fill(*data.BOMTable, *data.LocalDecals);
    drawing.ComputeBoardExtents = [] { return Board; };
    // Stand-in for the assembly print: the board scaled onto the page, a
    // box per part.
    drawing.DrawAssemblyPrint = [this](QPainter &canvas, int32_t w, int32_t h, bool top) {
      InitViewPort(vp, &canvas, w, h, Board.BoardMaxX + 500, (Board.BoardMaxX + 500) * h / w, 0,
                   0);
      SetMirrorX(vp, !top);
      SetOrigin(vp, top ? 0 : Board.BoardMinX + Board.BoardMaxX, 0);
      for (const TSmartPdfPart &p : JobSmartPdfParts())
        if (p.Side == (top ? QLatin1String("T") : QLatin1String("B")))
          DrawRectOutline(vp, p.XLocation - 30, p.YLocation - 15, p.XLocation + 30,
                          p.YLocation + 15);
    };
    drawing.BoardViewPort = [this] { return vp; };
  }
  ~TJob() { TW_Data = nullptr; }
};

// A two-page PDF as the drawing leaves it, and the view port bound to it.
QByteArray TwoPages(TJob &job) {
  return BenchJob::TwoPagePdf([&job](QPainter &painter, bool topSide) {
    job.drawing.DrawAssemblyPrint(painter, 11000, 8500, topSide);
  });
}

void BM_SmartPdfButtonStep(benchmark::State &state) {
  TJob job;
  const QByteArray pdf = TwoPages(job);
  size_t buttons = 0;
  for (auto _ : state) {
    SmartPdfButtons.clear();
    const auto parts = JobSmartPdfParts();
    const auto boxes = JobPackageBoxes();
    AddSmartPdfPartButtons(job.vp, true, 0, Board, parts, boxes);
    AddSmartPdfPartButtons(job.vp, false, 1, Board, parts, boxes);
    const QByteArray out = AddPdfFormButtons(pdf, SmartPdfPageButtons(2));
    benchmark::DoNotOptimize(out.size());
    buttons = SmartPdfButtons.size();
  }
  state.counters["buttons"] = double(buttons);
}
BENCHMARK(BM_SmartPdfButtonStep)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmartPdfWhole(benchmark::State &state) {
  TJob job;
  QTemporaryDir dir;
  const QString keep = qEnvironmentVariable("TW_BENCH_PDF");
  const QString file = keep.isEmpty() ? dir.filePath(QStringLiteral("board_SMT.pdf")) : keep;
  for (auto _ : state) {
    const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), false);
    WriteSmartPdf(file, sides, job.drawing);
  }
  state.counters["buttons"] = double(SmartPdfButtons.size());
}
BENCHMARK(BM_SmartPdfWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmartPdfWholeRealDrawing(benchmark::State &state) {
  TMessageRecorder messages;
  BenchJob::TBigJob job(Parts, BenchJob::ShapesPerLayer);
  BenchJob::SetBoardOutline();
  TMainForm main;
  TBoardForm view; // fills the drawing's hooks
  const TBoardDrawing drawing = BoardPrintHooks.Drawing();
  QTemporaryDir dir;
  const QString keep = qEnvironmentVariable("TW_BENCH_PDF");
  const QString file = keep.isEmpty() ? dir.filePath(QStringLiteral("board_SMT.pdf")) : keep;
  for (auto _ : state) {
    const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), false);
    WriteSmartPdf(file, sides, drawing);
  }
  state.counters["buttons"] = double(SmartPdfButtons.size());
  state.counters["pdf_bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_SmartPdfWholeRealDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

TARNWICK_BENCHMARK_MAIN(QApplication)
