// Part index: rebuilding it from 100,000 parts and searching it.
// Targets: the rebuild under 3 s, a search under 20 ms.
#include "GlobalData.h"
#include "PartIndex.h"
#include "TW_Data.h"
#include "TextIndex.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <random>

namespace {

// Every part in the table and the index is one of these; the descriptions and keys below are built
// from this count.
constexpr int PartCount = 100000;

// Descriptions the way a parts database words them.
std::vector<std::pair<QString, QString>> MakeParts() {
  static const char *kinds[] = {"RES", "CAPACITOR CER", "CAPACITOR TANT", "IND", "DIODE", "LED", "MOSFET", "IC REG",
                                "IC MCU", "CONN HEADER", "CRYSTAL", "FERRITE BEAD", "FUSE", "SWITCH"};
  static const char *values[] = {"10K", "4.7K", "100R", "1K", "22R", "0.1UF", "1UF", "10UF", "22PF",
                                 "4.7UH", "3.3V", "8MHZ", "1A", "600R", "2X5", "47UF", "220UF"};
  static const char *packages[] = {"0402", "0603", "0805", "1206", "SOT-23", "SOIC-8", "QFN-24",
                                   "LQFP-48", "SOD-123", "SOT-223", "3225", "TO-220"};
  // The three empty extras leave a double space in about 3 of 13 descriptions, which simplified()
  // below squeezes to one.
  static const char *extras[] = {"1%", "5%", "50V", "16V", "X7R", "C0G", "LOW ESR", "SHIELDED",
                                 "AUTOMOTIVE", "HIGH TEMP", "", "", ""};
  // A fixed seed, so the same descriptions are drawn on every run and the hit counts stay
  // comparable between runs.
  std::mt19937 rng(42);
  std::vector<std::pair<QString, QString>> parts;
  parts.reserve(PartCount);
  for (int i = 0; i < PartCount; ++i) {
    const QString desc = QStringLiteral("%1 %2 %3 %4 SERIES %5")
                             .arg(kinds[rng() % std::size(kinds)], values[rng() % std::size(values)],
                                  extras[rng() % std::size(extras)], packages[rng() % std::size(packages)])
                             .arg(rng() % 500);
    // Keys run in blocks of a thousand: part 12345 gives 100 + 12 = 112 and 345 padded to four
    // digits, so "112-0345".
    parts.emplace_back(QStringLiteral("%1-%2").arg(100 + i / 1000).arg(i % 1000, 4, 10, QLatin1Char('0')),
                       desc.simplified());
  }
  return parts;
}

const std::vector<std::pair<QString, QString>> &Parts() {
  // Built on the first call and kept for the process, so the table is filled from one list shared
  // by all benchmarks.
  static const auto parts = MakeParts();
  return parts;
}

// The job's parts table with 100,000 parts and the part index in a private
// base folder, made once.
struct TSetup {
  QTemporaryDir home;
  TTW_Data data;
  TSetup() {
    // The index is kept under this private home folder, and TW_Data points at this module's tables
    // while the setup lives.
    qputenv("TARNWICK_HOME", home.path().toUtf8());
    TW_Data = &data;
    PartIndexHooks.PartsDatabaseFile = [] { return QStringLiteral("Stock.db"); };
    CreateMRPTable(*data.MRPTable);
    TDataTable &t = *data.MRPTable;
    for (const auto &[key, text] : Parts()) {
      t.Append();
      t.FieldByName(QStringLiteral("PartNum")).SetAsString(key);
      t.FieldByName(QStringLiteral("Desc")).SetAsString(text);
      t.Post();
    }
  }
};

TSetup &Setup() {
  // Made once and never torn down, so each benchmark after the first finds the table, and any
  // index already built, left by those before it.
  static TSetup setup;
  return setup;
}

// A forced resync: the index emptied, then every part inserted anew.
void BM_RebuildAfterResync(benchmark::State &state) {
  Setup();
  for (auto _ : state)
    ResyncPartIndex();
}
BENCHMARK(BM_RebuildAfterResync)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rebuild after every import: the parts are mostly there already.
void BM_RebuildUnchanged(benchmark::State &state) {
  Setup();
  // An untimed rebuild first, so each timed rebuild finds every part already indexed.
  RebuildPartIndex();
  for (auto _ : state)
    RebuildPartIndex();
}
BENCHMARK(BM_RebuildUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Search(benchmark::State &state, const char *query, int range) {
  Setup();
  // The index is built only before the first search benchmark; the other captures search the same
  // index.
  static bool filled = false;
  if (!filled) {
    RebuildPartIndex();
    filled = true;
  }
  TSrchResultArray hits;
  for (auto _ : state) {
    // Opening the index is inside the loop, so each timed search includes the open.
    Index_Open(QStringLiteral("Sorlex"), PartIndexBasePath());
    Index_SearchData(QString::fromUtf8(query), range, hits);
  }
  state.counters["hits"] = double(hits.size());
}
BENCHMARK_CAPTURE(BM_Search, exact_narrow, "mosfet sot-23 automotive", 1)->Unit(benchmark::kMillisecond);
// Queries with misspelled words, such as "crystl", time the search on words that are not in the
// index.
BENCHMARK_CAPTURE(BM_Search, typo, "crystl 8mhz 3225", 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, wide, "capacitr cer 0.1uf 0603", 25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, broad, "capacitor", 1)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QCoreApplication)
