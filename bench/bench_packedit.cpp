// Package editor speed: a ball grid array regenerated headless, and in the
// window with the redraw of a 1000 x 800 view, as one typed key costs.
// Aim: under 50 ms per regeneration with redraw for 1,024 balls (32 x 32),
// so that typing feels instant; 2,500 balls (50 x 50) are reported too.
// Hand edits on the 1,024 balls: a pick (aim under 1 ms), a refresh tick
// with a carried ball (under 5 ms), a drop with its rebuild and redraw
// (under 50 ms).

#include "BenchMain.h"
#include "Messages.h"
#include "PackEditState.h"
#include "PackPipeline.h"
#include "PackageEditor.h"
#include "PadRules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A data folder with the distributed rule files.
const QTemporaryDir &RuleFolder() {
  static const QTemporaryDir dir = [] {
    QTemporaryDir d;
    const QDir dist(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"));
    for (const char *name : {"IPC7351Rules.txt", "ThruRules.txt", "DrillRules.txt"})
      QFile::copy(dist.filePath(QStringLiteral("_Dist_") + QLatin1String(name)),
                  QDir(d.path()).filePath(QLatin1String(name)));
    return d;
  }();
  return dir;
}

void BM_HeadlessRegeneration(benchmark::State &state) {
  const int32_t side = int32_t(state.range(0));
  TMessageRecorder quiet;
  TPackEditState ed;
  InitPackage(ed.CurPackage);
  ed.PackDataDir = RuleFolder().path();
  ReadIPCRules(ed);
  ReadDrillRules(ed);
  TLeadGroupRec &g = ed.CurPackage.LeadGroups[0];
  g.Shape = ptBGA;
  g.PinCount = side * side;
  g.RowCount = side;
  g.PinPitch = g.RowPitch = g.ColPitch = 1000;
  g.XSize = g.YSize = 500;
  g.PinShape = psRound;
  g.PinLeadAlign = g.RowLeadAlign = laCenter;
  g.PinNameStyle = pnsARow;
  g.LeadStyle = lsBall;
  ed.CurPackage.CourtX = ed.CurPackage.CourtY = 1000;
  ed.CurPackage.CenterWidth = ed.CurPackage.CenterHeight = 0;
  SelectIPCLeadType(ed, QStringLiteral("BGA"));
  for (auto _ : state) {
    ed.PackageValid = true;
    RegeneratePackage(ed);
    benchmark::DoNotOptimize(ed.CurPackage.Leads.data());
  }
  state.counters["balls"] = double(ed.CurPackage.Leads.size());
}
BENCHMARK(BM_HeadlessRegeneration)->Arg(32)->Arg(50)->Unit(benchmark::kMillisecond);

// One typed key in the pitch field: the form read, the regeneration and the
// redraw of the view.
void BM_WindowRegenerationWithRedraw(benchmark::State &state) {
  const int side = int(state.range(0));
  TMessageRecorder quiet;
  auto form = std::make_unique<TPackageEditForm>();
  form->PackDataDir = RuleFolder().path();
  form->PackageImage->setFixedSize(1000, 800);
  form->show();
  QApplication::processEvents();
  form->BGABtn->setChecked(true);
  form->PinCount->setText(QString::number(side * side));
  form->RowCount->setText(QString::number(side));
  form->FitView();
  const QString pitches[] = {QStringLiteral("1.0"), QStringLiteral("1.01")};
  int i = 0;
  for (auto _ : state) {
    form->PinPitch->setText(pitches[i++ % 2]); // regenerates and redraws at once
    benchmark::DoNotOptimize(form->PackageImage->Picture.constBits());
  }
  state.counters["balls"] = double(form->Ed.CurPackage.Leads.size());
  state.counters["valid"] = form->PackageBackValid ? 1 : 0;
  state.counters["width"] = form->PackageImage->Picture.width();
  state.counters["height"] = form->PackageImage->Picture.height();
}
BENCHMARK(BM_WindowRegenerationWithRedraw)->Arg(32)->Arg(50)->Unit(benchmark::kMillisecond);

// The window with a 32 x 32 ball grid, as the hand-edit benchmarks use it.
std::unique_ptr<TPackageEditForm> BallGridWindow() {
  auto form = std::make_unique<TPackageEditForm>();
  form->PackDataDir = RuleFolder().path();
  form->PackageImage->setFixedSize(1000, 800);
  form->show();
  QApplication::processEvents();
  form->BGABtn->setChecked(true);
  form->PinCount->setText(QStringLiteral("1024"));
  form->RowCount->setText(QStringLiteral("32"));
  form->FitView();
  return form;
}

void BM_PickBall(benchmark::State &state) {
  TMessageRecorder quiet;
  auto form = BallGridWindow();
  const auto visible = [&](int i) { return form->LeadVisible(i); };
  int32_t x = 0;
  for (auto _ : state) {
    x = (x + 777) % 30000 - 15000;
    benchmark::DoNotOptimize(PickShapeAt(form->Ed, form->Pk, x, -x / 2, visible));
  }
  state.counters["balls"] = double(form->Ed.CurPackage.Leads.size());
}
BENCHMARK(BM_PickBall)->Unit(benchmark::kMicrosecond);

void BM_RefreshTickCarryingABall(benchmark::State &state) {
  TMessageRecorder quiet;
  auto form = BallGridWindow();
  const TLeadRec l = form->Ed.CurPackage.Leads[500];
  form->PackageImageMouseMove(QPoint(ViewPortX(form->PackageViewPort, l.XPosition),
                                     ViewPortY(form->PackageViewPort, l.YPosition)));
  form->PackageImageClick();
  int px = 100;
  for (auto _ : state) {
    px = px % 900 + 7;
    form->PackageImageMouseMove(QPoint(px, 400));
    form->RefreshTimerTimer();
    benchmark::DoNotOptimize(form->PackageImage->Picture.constBits());
  }
  state.counters["carrying"] = form->PickActive ? 1 : 0;
}
BENCHMARK(BM_RefreshTickCarryingABall)->Unit(benchmark::kMillisecond);

void BM_DropBallWithRebuild(benchmark::State &state) {
  TMessageRecorder quiet;
  auto form = BallGridWindow();
  int px = 100;
  for (auto _ : state) {
    state.PauseTiming();
    const TLeadRec l = form->Ed.CurPackage.Leads[300];
    form->PackageImageMouseMove(QPoint(ViewPortX(form->PackageViewPort, l.XPosition),
                                       ViewPortY(form->PackageViewPort, l.YPosition)));
    form->PackageImageClick(); // pick
    px = px % 900 + 11;
    form->PackageImageMouseMove(QPoint(px, 300));
    state.ResumeTiming();
    form->PackageImageClick(); // drop: lock, rebuild, redraw
    benchmark::DoNotOptimize(form->PackageImage->Picture.constBits());
  }
  state.counters["balls"] = double(form->Ed.CurPackage.Leads.size());
}
BENCHMARK(BM_DropBallWithRebuild)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QApplication)
