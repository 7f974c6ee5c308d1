// Package editor speed: a ball grid array regenerated headless, and in the
// window with the redraw of a 1000 x 800 view, as one typed key costs.
// Aim: under 50 ms per regeneration with redraw for 1,024 balls (32 x 32),
// so that typing feels instant; 2,500 balls (50 x 50) are reported too.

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

} // namespace

TARNWICK_BENCHMARK_MAIN(QApplication)
