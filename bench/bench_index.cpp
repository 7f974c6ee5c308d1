// Part index: rebuilding it from 100,000 parts and searching it.
// Targets: the rebuild under 3 s, a search under 20 ms.
#include "TextIndex.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int PartCount = 100000;

// Descriptions the way a parts database words them.
std::vector<std::pair<QString, QString>> MakeParts() {
  static const char *kinds[] = {"RES", "CAPACITOR CER", "CAPACITOR TANT", "IND", "DIODE", "LED", "MOSFET", "IC REG",
                                "IC MCU", "CONN HEADER", "CRYSTAL", "FERRITE BEAD", "FUSE", "SWITCH"};
  static const char *values[] = {"10K", "4.7K", "100R", "1K", "22R", "0.1UF", "1UF", "10UF", "22PF",
                                 "4.7UH", "3.3V", "8MHZ", "1A", "600R", "2X5", "47UF", "220UF"};
  static const char *packages[] = {"0402", "0603", "0805", "1206", "SOT-23", "SOIC-8", "QFN-24",
                                   "LQFP-48", "SOD-123", "SOT-223", "3225", "TO-220"};
  static const char *extras[] = {"1%", "5%", "50V", "16V", "X7R", "C0G", "LOW ESR", "SHIELDED",
                                 "AUTOMOTIVE", "HIGH TEMP", "", "", ""};
  std::mt19937 rng(42);
  std::vector<std::pair<QString, QString>> parts;
  parts.reserve(PartCount);
  for (int i = 0; i < PartCount; ++i) {
    const QString desc = QStringLiteral("%1 %2 %3 %4 SERIES %5")
                             .arg(kinds[rng() % std::size(kinds)], values[rng() % std::size(values)],
                                  extras[rng() % std::size(extras)], packages[rng() % std::size(packages)])
                             .arg(rng() % 500);
    parts.emplace_back(QStringLiteral("%1-%2").arg(100 + i / 1000).arg(i % 1000, 4, 10, QLatin1Char('0')),
                       desc.simplified());
  }
  return parts;
}

const std::vector<std::pair<QString, QString>> &Parts() {
  static const auto parts = MakeParts();
  return parts;
}

struct TIndexFolder {
  QTemporaryDir dir;
  QString Base() const { return dir.filePath(QStringLiteral("Parts")); }
};

void Fill(const QString &base) {
  Index_Open(QStringLiteral("Sorlex"), base);
  Index_SyncStart();
  for (const auto &[key, text] : Parts())
    Index_Insert(QStringLiteral("Sorlex"), base, key, text);
  Index_SyncFinish();
}

void BM_RebuildFresh(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    TIndexFolder folder;
    Index_Create(QStringLiteral("Sorlex"), folder.Base());
    state.ResumeTiming();
    Fill(folder.Base());
    state.PauseTiming();
    Index_Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RebuildFresh)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RebuildUnchanged(benchmark::State &state) {
  TIndexFolder folder;
  Index_Create(QStringLiteral("Sorlex"), folder.Base());
  Fill(folder.Base());
  for (auto _ : state)
    Fill(folder.Base());
  Index_Close();
}
BENCHMARK(BM_RebuildUnchanged)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Search(benchmark::State &state, const char *query, int range) {
  static TIndexFolder folder;
  static bool filled = false;
  if (!filled) {
    Index_Create(QStringLiteral("Sorlex"), folder.Base());
    Fill(folder.Base());
    filled = true;
  }
  TSrchResultArray hits;
  for (auto _ : state) {
    Index_Open(QStringLiteral("Sorlex"), folder.Base());
    Index_SearchData(QString::fromUtf8(query), range, hits);
  }
  state.counters["hits"] = double(hits.size());
}
BENCHMARK_CAPTURE(BM_Search, exact_narrow, "mosfet sot-23 automotive", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, typo, "crystl 8mhz 3225", 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, wide, "capacitr cer 0.1uf 0603", 25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, broad, "cap", 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
