// Package editor exchange speed: a pin wizard's file of many pins read into
// a package, and one whole editing run as the picker drives it (the window
// shown on a package file, one edit, Save writing both exchange files).
// Aim: under 50 ms for a wizard file of 1,000 pins, and under 250 ms for an
// editing run, so that opening and saving feel immediate.
// Measured on the 8-core development machine: 4.2 ms for 1,000 pins, 21 ms
// for 5,000; 23 ms for an editing run.

#include "BenchMain.h"
#include "Messages.h"
#include "PackEditState.h"
#include "PackExchange.h"
#include "PackageEditor.h"
#include "PinWizard.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_ReadPinWizardData(benchmark::State &state) {
  const int pins = int(state.range(0));
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("PinWizards"));
  QStringList lines{QStringLiteral("UNIT M")};
  for (int i = 0; i < pins; ++i)
    lines << QStringLiteral("P%1 %2 %3 RECT 0.5 0.8 NONE SMT TOP 0 0 0 F P 0 0 0.5 0 0.25 0.8")
                 .arg(i + 1)
                 .arg((i % 40) * 1.27, 0, 'f', 2)
                 .arg((i / 40) * 1.27, 0, 'f', 2);
  WriteTextLines(QDir(dir.path()).filePath(QStringLiteral("PinWizards/PINDATA.TXT")), lines);
  TPackEditState ed;
  ed.PackDataDir = dir.path() + QLatin1Char('/');
  for (auto _ : state) {
    InitPackage(ed.CurPackage);
    ed.CurPackage.Units = QStringLiteral("M");
    ed.CurPackage.LeadGroups[0].Shape = ptOther;
    ReadPinWizardData(ed);
    benchmark::DoNotOptimize(ed.CurPackage.Leads.size());
  }
  state.counters["pins"] = double(ed.CurPackage.Leads.size());
}
BENCHMARK(BM_ReadPinWizardData)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_EditingRun(benchmark::State &state) {
  TMessageRecorder quiet;
  QTemporaryDir dir;
  const QDir data(dir.path());
  const QDir dist(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"));
  for (const char *name : {"IPC7351Rules.txt", "ThruRules.txt", "DrillRules.txt"})
    QFile::copy(dist.filePath(QStringLiteral("_Dist_") + QLatin1String(name)),
                data.filePath(QLatin1String(name)));
  QFile::copy(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/data/package/package_0.52.txt"),
              data.filePath(QLatin1String(PackageEditorInFile)));
  auto form = std::make_unique<TPackageEditForm>();
  form->PackDataDir = dir.path();
  form->resize(1000, 800);
  int n = 0;
  for (auto _ : state) {
    form->show();
    form->NameEdit->setText(QStringLiteral("Run %1").arg(++n));
    form->close();
  }
  state.counters["written"] = QFile::exists(data.filePath(PackageEditorOutFile)) ? 1 : 0;
}
BENCHMARK(BM_EditingRun)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QApplication)
