// Package picker over a library of 20,000 packages.
// Targets: the lists of the whole library (by name and by age) under 300 ms,
// a search with its list fill under 50 ms, the drawing of a 1,000-pin
// package on 800 x 600 pixels under 50 ms, and its PADS decal under 100 ms.
#include "GlobalData.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "UtilFiles.h"
#include "PackageDetails.h"
#include "PadsDecal.h"
#include "PickAPackage.h"
#include "SrchEngUtils.h"

#include "BenchMain.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// Number of generated library packages. TSetup writes one more after them, the 1,000-pin record.
constexpr int PackageCount = 20000;
// Shared by BigRecord and BigPackage. Both lay pins out 40 to a row, so 1,000 pins fill 25 rows.
constexpr int BigPins = 1000;

// Package words the way a library describes them.
TPackageRec LibraryPackage(int i, std::mt19937 &rng) {
  static const char *families[] = {"SOIC", "SSOP", "TSSOP", "QFN", "QFP",  "BGA",
                                   "SOT",  "DIP",  "SOD",   "DFN", "PLCC", "TO"};
  static const char *words[] = {"small outline", "quad flat", "ball grid", "thin shrink",
                                "exposed pad",   "no lead",   "plastic",   "wide body",
                                "narrow body",   "fine pitch"};
  // rng() % 98 gives 0 to 97, so pin counts run from 2 to 99. TSetup draws from one generator
  // seeded with 7 in a fixed loop, so each run builds the same library.
  const int pins = 2 + int(rng() % 98);
  TPackageRec r;
  // The index i as the last part keeps names apart even when family and pin count repeat. For
  // example, QFN with 24 pins at i = 17 gives "QFN-24-17".
  r.Package =
      QStringLiteral("%1-%2-%3").arg(families[rng() % std::size(families)]).arg(pins).arg(i);
  r.Desc = QStringLiteral("%1 %2 pins %3 %4")
               .arg(r.Package, QString::number(pins), words[rng() % std::size(words)],
                    words[rng() % std::size(words)]);
  r.PinCount = pins;
  r.PinPitch = 500 + int(rng() % 2000);
  r.PitchType = QStringLiteral("Centers");
  r.MinX = -200;
  r.MaxX = 200;
  r.MinY = -100;
  r.MaxY = 100;
  r.OutLine = QStringLiteral("V 5 -200 -100 200 -100 200 100 -200 100 -200 -100 ");
  r.BodyLine = r.OutLine;
  // Dates spread over 40000 to 45999, so the by-age list has many different values.
  r.CreateDate = 40000 + rng() % 6000;
  // A real package text: the store keeps only texts that read back.
  static const QString text =
      ReadTextFile(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/data/package/package_0.52.txt"));
  r.PackData = text;
  return r;
}

// A 1,000-pin grid package as the library holds it.
TPackageRec BigRecord() {
  TPackageRec r;
  r.Package = QStringLiteral("BGA-1000");
  r.Desc = QStringLiteral("BGA-1000 ball grid");
  r.PinCount = BigPins;
  r.MinX = -20;
  r.MaxX = 40 * 40;
  r.MinY = -20;
  r.MaxY = 25 * 40;
  // Pin k sits at column k % 40 and row k / 40, 40 units apart. For example, k = 41 gives (40,
  // 40), and k = 999 gives (1560, 960), inside MaxX 1600 and MaxY 1000.
  for (int k = 0; k < BigPins; ++k) {
    const int x = 40 * (k % 40), y = 40 * (k / 40);
    r.PinXY += QStringLiteral("%1 %2 ").arg(x).arg(y);
    // Names are joined by single spaces with no trailing space, unlike the coordinate strings.
    r.PinNameStr += (k ? QStringLiteral(" ") : QString()) + QString::number(k + 1);
    r.Pins += QStringLiteral("SC %1 %2 8 ").arg(x).arg(y);
    // Each pad is a 20-unit square centred on its pin. Pin (40, 0) gets corners (30, -10) and (50,
    // 10).
    r.Pads += QStringLiteral("SR %1 %2 %3 %4 ").arg(x - 10).arg(y - 10).arg(x + 10).arg(y + 10);
  }
  r.OutLine = QStringLiteral("V 5 -20 -20 1600 -20 1600 1000 -20 1000 -20 -20 ");
  r.BodyLine = r.OutLine;
  return r;
}

TID_Package BigPackage() {
  TID_Package p;
  InitPackage(p);
  p.Units = QStringLiteral("I");
  for (TID_DrawFileFormat *d : {&p.Pins, &p.Pads, &p.Paste, &p.Outline})
    InitDrawFile(*d);
  for (int k = 0; k < BigPins; ++k) {
    TLeadRec lead;
    // Same 40-wide grid as BigRecord, at spacing 1016. Lead 999 lands at (39624, 24384), inside
    // the outline polygon added after the loop.
    lead.XPosition = 1016 * (k % 40);
    lead.YPosition = 1016 * (k / 40);
    lead.XSize = lead.YSize = 508;
    lead.ShapeID = k;
    lead.Name = QString::number(k + 1);
    lead.LeadSMT = true;
    p.Leads.push_back(lead);
    AddSolidCircle(p.Pads, lead.XPosition, lead.YPosition, 508);
    AddSolidCircle(p.Pins, lead.XPosition, lead.YPosition, 400);
  }
  AddPolyLine(p.Outline, 127, 0, 0, {{-500, -500}, {40000, -500}, {40000, 25000}, {-500, 25000}});
  return p;
}

struct TSetup {
  QTemporaryDir home;
  TPVData data;
  std::unique_ptr<TPickPackageForm> picker;
  TSetup() {
    // The environment variable and HomeDir both point at the temporary folder before any database
    // or index under it is opened.
    qputenv("TARNWICK_HOME", home.path().toUtf8());
    HomeDir = home.path() + QLatin1Char('/');
    QDir().mkpath(home.filePath(QStringLiteral("Data")));
    const QString library = home.filePath(QStringLiteral("Data/PackData.db"));
    QFile(library).open(QIODevice::WriteOnly); // an empty file is an empty database
    data.PK_FileNameSet(library);
    data.PK_Connect();
    PVData = &data;
    std::mt19937 rng(7);
    // One explicit transaction wraps all 20,001 writes, so they commit together rather than one by
    // one.
    data.PKDataConnection.Execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < PackageCount; ++i)
      PackRecWrite(data, LibraryPackage(i, rng));
    PackRecWrite(data, BigRecord());
    data.PKDataConnection.Execute(QStringLiteral("COMMIT"));
    bool rebuilt = false;
    // The search engine and package index are set up before the picker is created; the search
    // benchmark depends on both.
    SrchEngOpen(home.filePath(QStringLiteral("Data")), QString(), false, rebuilt);
    ResyncPackageIndex(data);
    picker = std::make_unique<TPickPackageForm>();
    // With the timer stopped, no search can start by itself between iterations. The search
    // benchmark calls FillPackListsBySearch directly instead.
    picker->SrchTimer->stop();
  }
};

TSetup &Setup() {
  // A function-local static builds the library once, on first use by whichever benchmark runs
  // first, and keeps it for all the others.
  static TSetup setup;
  return setup;
}

void BM_FillPackLists(benchmark::State &state) {
  TPickPackageForm &picker = *Setup().picker;
  for (auto _ : state)
    picker.FillPackLists();
  state.counters["rows"] = picker.PackNameList->count();
}
BENCHMARK(BM_FillPackLists)->Unit(benchmark::kMillisecond);

void BM_FillPackListsByDate(benchmark::State &state) {
  TPickPackageForm &picker = *Setup().picker;
  for (auto _ : state)
    picker.FillPackListsByDate();
  state.counters["rows"] = picker.PackNameList->count();
}
BENCHMARK(BM_FillPackListsByDate)->Unit(benchmark::kMillisecond);

void BM_SearchWithListFill(benchmark::State &state) {
  TPickPackageForm &picker = *Setup().picker;
  for (auto _ : state)
    picker.FillPackListsBySearch(QStringLiteral("SOIC 24"));
  state.counters["rows"] = picker.PackNameList->count();
}
BENCHMARK(BM_SearchWithListFill)->Unit(benchmark::kMillisecond);

// What ShowPackage does for the picture: the record read and drawn.
void BM_ShowPackage1000Pins(benchmark::State &state) {
  TSetup &s = Setup();
  // The image and viewport are reused across iterations, so only the reading and drawing are
  // timed, not their allocation.
  QImage image(800, 600, QImage::Format_RGB32);
  TID_ViewPort vp;
  for (auto _ : state) {
    TPackageRec rec;
    // The record is read from the database in every iteration, so the time includes PackFind as
    // well as the drawing.
    PackFind(s.data, QStringLiteral("BGA-1000"), rec);
    const TPickView view =
        PickViewGeometry(800, 600, rec.MinX, rec.MaxX, rec.MinY, rec.MaxY, 1, 0, 0, false);
    benchmark::DoNotOptimize(DrawPickedPackage(image, vp, rec, view));
  }
}
BENCHMARK(BM_ShowPackage1000Pins)->Unit(benchmark::kMillisecond);

void BM_WritePADSDecal1000Pins(benchmark::State &state) {
  TSetup &s = Setup();
  const TID_Package package = BigPackage();
  const QString file = s.home.filePath(QStringLiteral("BGA-1000.d"));
  // Every iteration overwrites the same file in the temporary home.
  for (auto _ : state)
    WritePADSDecal(file, QStringLiteral("BGA-1000"), package, 90, true, 45000);
}
BENCHMARK(BM_WritePADSDecal1000Pins)->Unit(benchmark::kMillisecond);

} // namespace

// A QApplication, because the picker is a widget form.
TARNWICK_BENCHMARK_MAIN(QApplication)
