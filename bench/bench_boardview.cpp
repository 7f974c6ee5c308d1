// The assembly view on a large job (20,000 parts, six layers of 50,000
// shapes, packages from a 2-pad chip to a 100-pin QFP) in a 1600 x 1000
// picture. Targets: a full redraw at fit and at 4x under 100 ms; a sprite
// move under 16 ms; selecting a line item or nudging the preview under
// 16 ms at the auto zoom and under 50 ms at fit; one tick of the overlay
// timer after the mouse moved (erase, sprite of the carried part or the
// nearest part's hover label, cursor position, cross-hair) under 16 ms.
//
// "bench_boardview --save-job FILE [--parts N] [--shapes M]" writes this
// job (N parts, 20,000 by default; M shapes a layer, 50,000 by default) as a
// job file and exits.
//
// The assembly drawing print of both sides to a PDF (QPdfWriter, 1000 units
// per inch, landscape Letter) should stay under 5 s; its counter gives the
// PDF's size.

#include "BoardView.h"
#include "BoardViewPrint.h"
#include "JobFile.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnTree.h"
#include "Messages.h"

#include "BenchJob.h"
#include "BenchMain.h"
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

namespace {

using BenchJob::TBigJob;

constexpr int ViewWidth = 1600;
constexpr int ViewHeight = 1000;

// The job, the main window with its tree, and the view shown at fit with a
// 1600 x 1000 picture.
struct TViewBench {
  TViewBench() {
    BenchJob::SetBoardOutline();
    job.OpenPackageLibrary();
    main = std::make_unique<TMainForm>();
    view = std::make_unique<TBoardForm>();
    view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    view->show();
    QApplication::processEvents();
    const QSize around = view->size() - view->BoardImage->size();
    view->resize(QSize(ViewWidth, ViewHeight) + around);
    QApplication::processEvents();
    main->RefreshTree();
    main->MainTree->expandAll();
    for (QTreeWidgetItemIterator it(main->MainTree); *it; ++it)
      if (TMainForm::NodeLevel(*it) == 2) {
        items.push_back(*it);
        const TLI_Rec &li = LineItems[size_t(TMainTree::NodeData(*it))];
        if (BOMArray[size_t(li.ItemIndex.front())].Side == QLatin1String("T"))
          topItems.push_back(*it);
      }
    AutoZoom = false;
    ComputeBoardExtents();
    RefreshBoardView();
  }
  ~TViewBench() {
    view.reset();
    main.reset();
  }
  // The next line item, round the job (or round those that start on top).
  TTreeNode *NextItem(bool topOnly = false) {
    const std::vector<TTreeNode *> &from = topOnly ? topItems : items;
    next = (next + 1) % from.size();
    return from[next];
  }
  void Fit() {
    AutoZoom = false;
    ShowTreeNodeInView(nullptr);
    PaintBoardView(0, 0, 1.0);
  }

  TMessageRecorder messages;
  TBigJob job;
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TBoardForm> view;
  std::vector<TTreeNode *> items, topItems;
  size_t next = 0;
};

// Made by the first benchmark, ended before the application.
std::unique_ptr<TViewBench> bench;

TViewBench &Bench() {
  if (!bench)
    bench = std::make_unique<TViewBench>();
  return *bench;
}

void BM_FullRedrawAtFit(benchmark::State &state) {
  TViewBench &b = Bench();
  b.Fit();
  for (auto _ : state)
    PaintBoardView(0, 0, 1.0);
  state.counters["parts"] = double(BOMArray.size());
  state.counters["scale"] = ViewScale;
}
BENCHMARK(BM_FullRedrawAtFit)->Unit(benchmark::kMillisecond);

void BM_FullRedrawAt4x(benchmark::State &state) {
  TViewBench &b = Bench();
  b.Fit();
  const int cx = ViewWidth / 2, cy = ViewHeight / 2;
  PaintBoardView(cx, cy, 4.0);
  for (auto _ : state)
    PaintBoardView(cx, cy, 4.0); // about the centre: the same picture each time
  state.counters["scale"] = ViewScale;
}
BENCHMARK(BM_FullRedrawAt4x)->Unit(benchmark::kMillisecond);

void BM_SpriteMove(benchmark::State &state) {
  TViewBench &b = Bench();
  b.Fit();
  PaintBoardView(ViewWidth / 2, ViewHeight / 2, 4.0);
  // The largest package carried.
  LoadCursorPart(QStringLiteral("R1"));
  for (size_t i = 0; i < BOMArray.size(); ++i)
    if (BOMArray[i].Package == QLatin1String("QFP100")) {
      LoadCursorPart(BOMArray[i].RefStr);
      break;
    }
  MakePartSprite();
  QImage &picture = b.view->BoardImage->Picture;
  int step = 0;
  for (auto _ : state) {
    // As the overlay timer moves it: erase, draw at the new place, show.
    CopyPicture(ViewBitmap, picture);
    SpriteX = 100 + (step * 7) % (ViewWidth - 200);
    SpriteY = 100 + (step * 3) % (ViewHeight - 200);
    DrawPartSprite();
    b.view->BoardImage->repaint();
    ++step;
  }
  state.counters["sprite_px"] = double(SpriteBitmap.width()) * SpriteBitmap.height();
  HideCursorPartLabels();
}
BENCHMARK(BM_SpriteMove)->Unit(benchmark::kMillisecond);

// The overlay timer's tick after a mouse move over the board at 4x, with the
// largest package carried (erase, sprite, cross-hair) or with nothing
// carried (erase, the nearest of all parts, its hover label, cross-hair).
void OverlayTick(benchmark::State &state, bool carried) {
  TViewBench &b = Bench();
  b.Fit();
  PaintBoardView(ViewWidth / 2, ViewHeight / 2, 4.0);
  if (carried) {
    for (size_t i = 0; i < BOMArray.size(); ++i)
      if (BOMArray[i].Package == QLatin1String("QFP100")) {
        LoadCursorPart(BOMArray[i].RefStr);
        break;
      }
    MakePartSprite();
  }
  CrossHairValid = true;
  CrossHairX = BenchJob::BoardWidth / 2;
  CrossHairY = BenchJob::BoardHeight / 2;
  MouseOverImage = true;
  int step = 0;
  for (auto _ : state) {
    b.view->BoardImageMouseMove(100 + (step * 7) % (ViewWidth - 200),
                                100 + (step * 3) % (ViewHeight - 200));
    b.view->RefreshTimerTimer();
    b.view->BoardImage->repaint();
    ++step;
  }
  state.counters["parts"] = double(BOMArray.size());
  MouseOverImage = false;
  CrossHairValid = false;
  HideCursorPartLabels();
}

void BM_OverlayTickCarried(benchmark::State &state) {
  OverlayTick(state, true);
}
BENCHMARK(BM_OverlayTickCarried)->Unit(benchmark::kMillisecond);

void BM_OverlayTickHover(benchmark::State &state) {
  OverlayTick(state, false);
}
BENCHMARK(BM_OverlayTickHover)->Unit(benchmark::kMillisecond);

// Line items picked in turn, as a click in the tree shows them. At the fit
// the parts are redrawn from the board's picture; a line item on the other
// side turns the view over, which repaints the whole board.
void SelectLineItems(benchmark::State &state, bool autoZoom, bool topOnly) {
  TViewBench &b = Bench();
  b.Fit();
  AutoZoom = autoZoom;
  AutoZoomToggled = autoZoom;
  for (auto _ : state)
    ShowTreeNodeInView(b.NextItem(topOnly));
  state.counters["zoom"] = ViewZoom;
  b.Fit();
}

void BM_SelectLineItemAtFit(benchmark::State &state) {
  SelectLineItems(state, false, true);
}
BENCHMARK(BM_SelectLineItemAtFit)->Unit(benchmark::kMillisecond);

void BM_SelectLineItemAtFitBothSides(benchmark::State &state) {
  SelectLineItems(state, false, false);
}
BENCHMARK(BM_SelectLineItemAtFitBothSides)->Unit(benchmark::kMillisecond);

void BM_SelectLineItemAutoZoom(benchmark::State &state) {
  SelectLineItems(state, true, false);
}
BENCHMARK(BM_SelectLineItemAutoZoom)->Unit(benchmark::kMillisecond);

void NudgePreview(benchmark::State &state, bool autoZoom) {
  TViewBench &b = Bench();
  b.Fit();
  AutoZoom = autoZoom;
  AutoZoomToggled = autoZoom;
  TTreeNode *item = b.NextItem();
  ShowTreeNodeInView(item);
  const int32_t li = TMainTree::NodeData(item);
  SetPreviewRefDes(LineItems[size_t(li)].RefList);
  SetPreviewPackage(QStringLiteral("QFP100"));
  for (auto _ : state)
    NudgePreviewPackage(1, 0, 0);
  state.counters["zoom"] = ViewZoom;
  ClearPreviewPackage();
  b.Fit();
}

void BM_NudgePreviewAtFit(benchmark::State &state) {
  NudgePreview(state, false);
}
BENCHMARK(BM_NudgePreviewAtFit)->Unit(benchmark::kMillisecond);

void BM_NudgePreviewAutoZoom(benchmark::State &state) {
  NudgePreview(state, true);
}
BENCHMARK(BM_NudgePreviewAutoZoom)->Unit(benchmark::kMillisecond);

void BM_PrintBothSidesToPdf(benchmark::State &state) {
  TViewBench &b = Bench();
  b.Fit();
  qint64 bytes = 0;
  for (auto _ : state)
    bytes = BenchJob::TwoPagePdf([](QPainter &painter, bool topSide) {
              DrawAssemblyPrint(&painter, 11000, 8500, topSide);
            }).size();
  state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_PrintBothSidesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// "--save-job FILE [--parts N] [--shapes M]": the job as a job file; false
// without it.
bool SaveJobOnly(int argc, char **argv, int &exitCode) {
  QString file;
  int parts = BenchJob::PartCount, shapes = BenchJob::ShapesPerLayer;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--save-job") == 0)
      file = QString::fromLocal8Bit(argv[i + 1]);
    else if (std::strcmp(argv[i], "--parts") == 0)
      parts = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--shapes") == 0)
      shapes = std::max(0, std::atoi(argv[i + 1]));
  }
  if (file.isEmpty())
    return false;
  TBigJob job(parts, shapes);
  BenchJob::SetBoardOutline();
  try {
    WriteJobFile(file, *job.data.BOMTable, {});
    exitCode = 0;
  } catch (const std::exception &e) {
    std::cerr << "cannot write " << file.toStdString() << ": " << e.what() << "\n";
    exitCode = 1;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int exitCode = 0;
  if (SaveJobOnly(argc, argv, exitCode))
    return exitCode;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench.reset();
  return 0;
}
