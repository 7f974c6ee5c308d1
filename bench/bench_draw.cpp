// Drawing engine speed: a redraw of a dense layer and grid searches over it.
// Aim: a redraw of 100,000 shapes well under 100 ms, a grid search under 1 ms.

#include "ID_Draw.h"

#include <QGuiApplication>
#include <QImage>
#include "BenchMain.h"
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kShapes = 100000;
constexpr int kBoard = 10000; // drawing units (mils) across the board

// A Gerber-like layer: pads, tracks, arcs, polygons and rounded pads.
// onlyKind -1 mixes all six kinds.
TID_DrawFileFormat MixedLayer(int onlyKind = -1) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  d.Color = 0x0000C0;
  std::mt19937 rng(4711);
  std::uniform_int_distribution<int> pos(0, kBoard), small(5, 60), kind(0, 5);
  for (int i = 0; i < kShapes; ++i) {
    const int x = pos(rng), y = pos(rng), s = small(rng);
    const int k = kind(rng);
    switch (onlyKind < 0 ? k : onlyKind) {
    case 0:
      AddSolidCircle(d, x, y, s);
      break;
    case 1:
      AddSolidRect(d, x, y, -s, -s / 2, s, s / 2);
      break;
    case 2:
      AddPolyLine(d, 8, x, y, TPointArray{{0, 0}, {s * 3, 0}, {s * 3, s * 2}});
      break;
    case 3:
      AddArc(d, 6, x, y, s, 0, 0, s);
      break;
    case 4:
      AddPolygon(d, 1, x, y, TPointArray{{0, 0}, {s, 0}, {s, s}, {0, s}});
      break;
    default:
      AddSolidRoundRect(d, x, y, -s, -s, s, s);
      break;
    }
  }
  CalcFileExtent(d);
  BuildClipArray(d);
  return d;
}

const TID_DrawFileFormat &Layer() {
  static const TID_DrawFileFormat layer = MixedLayer();
  return layer;
}

// Redraws the drawing into a 2000 x 2000 image, the view port set up by
// `setUp` after its initialisation.
template <typename TSetUp>
void Redraw(benchmark::State &state, const TID_DrawFileFormat &d, int32_t xMin, TSetUp setUp) {
  QImage image(2000, 2000, QImage::Format_RGB32);
  for (auto _ : state) {
    TID_ViewPort vp;
    InitViewPortBitmap(vp, image, kBoard, kBoard, xMin, xMin);
    setUp(vp);
    FillBackground(vp, clBlack);
    DrawFile(vp, d);
    ReleaseViewPortBitmap(vp);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}

void BM_DrawFile100k(benchmark::State &state) {
  Redraw(state, Layer(), 0, [](TID_ViewPort &) {});
}
BENCHMARK(BM_DrawFile100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same redraw with one kind of shape only (0 circles, 1 rectangles,
// 2 polylines, 3 arcs, 4 polygons, 5 rounded rectangles).
void BM_DrawFile100kOneKind(benchmark::State &state) {
  Redraw(state, MixedLayer(int(state.range(0))), 0, [](TID_ViewPort &) {});
}
BENCHMARK(BM_DrawFile100kOneKind)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_DrawFile100kTurnedMirrored(benchmark::State &state) {
  Redraw(state, Layer(), -kBoard / 2, [](TID_ViewPort &vp) {
    SetRotate(vp, 30000);
    SetMirrorX(vp, true);
  });
}
BENCHMARK(BM_DrawFile100kTurnedMirrored)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 10,000 random rectangles searched one after another; the figure per search
// is the time divided by 10,000.
void BM_GridSearch10k(benchmark::State &state) {
  TID_DrawFileFormat d = Layer();
  std::mt19937 rng(815);
  std::uniform_int_distribution<int> pos(0, kBoard), size(10, 500);
  std::vector<TID_Rect> rects(10000);
  for (TID_Rect &r : rects) {
    const int x = pos(rng), y = pos(rng), s = size(rng);
    r = TID_Rect{0, x, y, x + s, y + s};
  }
  TID_IntArray ids;
  size_t found = 0;
  for (auto _ : state) {
    for (const TID_Rect &r : rects) {
      ids.clear();
      d.Search(r, ids);
      found += ids.size();
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * int64_t(rects.size()));
  state.counters["us_per_search"] = benchmark::Counter(
      double(state.iterations()) * double(rects.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  state.counters["shapes_per_search"] =
      double(found) / (double(state.iterations()) * double(rects.size()));
}
BENCHMARK(BM_GridSearch10k)->Unit(benchmark::kMillisecond);

void BM_BuildClipArray100k(benchmark::State &state) {
  TID_DrawFileFormat d = Layer();
  for (auto _ : state)
    BuildClipArray(d);
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_BuildClipArray100k)->Unit(benchmark::kMillisecond);

void BM_DrawCommandString(benchmark::State &state) {
  TID_DrawFileFormat pkg;
  InitDrawFile(pkg);
  for (int i = 0; i < 200; ++i)
    AddSolidRoundRect(pkg, (i % 20) * 50, (i / 20) * 50, -15, -20, 15, 20);
  AddPolyLine(pkg, 8, 0, 0, TPointArray{{-30, -30}, {1000, -30}, {1000, 500}, {-30, 500}});
  const QString text = DrawFileToCommands(pkg);
  QImage image(400, 400, QImage::Format_RGB32);
  for (auto _ : state) {
    TID_ViewPort vp;
    InitViewPortBitmap(vp, image, 1100, 1100, -50, -50);
    SetColors(vp, clWhite, clWhite);
    DrawCommandString(vp, text);
    ReleaseViewPortBitmap(vp);
  }
}
BENCHMARK(BM_DrawCommandString)->Unit(benchmark::kMicrosecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QGuiApplication)
