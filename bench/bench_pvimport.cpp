// Parts-database import: copying 20,000 parts into the job's parts table.
// Target: well under 2 s (the copy alone, and the copy with its index rebuild).
//
// The part lookup's activation: the same copy, the index rebuilt and one
// search. Target: under 2 s in all, under 20 ms for the search.
// Measured (RelWithDebInfo, 8 cores at a load of about 37): activation
// 784 ms; "res 10k" 0.06 to 0.12 ms at each range; "res 1234 0603" 0.3 ms
// (1%), 16 ms (5%), 8 ms (25%). "thick film", which every one of the 20,000
// parts holds, takes 21 to 40 ms: the time goes into the 19,991 hits.
#include "AVL_View.h"
#include "GlobalData.h"
#include "PV_DMod.h"
#include "PartIndex.h"
#include "TW_Data.h"
#include "VA4_Import.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int PartCount = 20000;

// A parts database of 20,000 more component parts, every tenth with a part number
// to clean, every part with one vendor link.
struct TSetup {
  QTemporaryDir home;
  TTW_Data data;
  TPVData pv;
  TSetup() {
    qputenv("TARNWICK_HOME", home.path().toUtf8());
    TW_Data = &data;
    PVData = &pv;
    PartIndexHooks.PartsDatabaseFile = [] { return QStringLiteral("Bench.db"); };
    const QString file = home.filePath(QStringLiteral("Bench.db"));
    {
      SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      // The sample database's schema and parts, then the many parts.
      QFile sample(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data/Sample.sql"));
      if (!sample.open(QIODevice::ReadOnly))
        throw std::runtime_error("dist/Data/Sample.sql not found");
      db.exec(sample.readAll().toStdString());
      SQLite::Transaction transaction(db);
      SQLite::Statement pn(
          db, "INSERT INTO PN (PNType, PNPartNumber, PNTitle, PNDetail, PNUser6, PNUser7) "
              "VALUES ('QV', ?, ?, 'THICK FILM 1/10W', 'RES|10K|A1', 'r0603 0603')");
      SQLite::Statement lnk(db, "INSERT INTO LNK (LNKPNID, LNKVendorPN) VALUES (?, ?)");
      for (int i = 1; i <= PartCount; ++i) {
        const std::string number = QStringLiteral("%1-%2")
                                       .arg(100 + i / 1000)
                                       .arg(i % 1000, 4, 10, QLatin1Char('0'))
                                       .toStdString();
        pn.bind(1, i % 10 == 0 ? " " + number + " " : number);
        pn.bind(2, "RES " + std::to_string(i) + " 1% 0603");
        pn.exec();
        pn.reset();
        lnk.bind(1, i);
        lnk.bind(2, "V-" + number);
        lnk.exec();
        lnk.reset();
      }
      transaction.commit();
    }
    pv.PV_FileNameSet(file);
    pv.PV_Connect();
  }
};

TSetup &Setup() {
  static TSetup setup;
  return setup;
}

void BM_CopyParts(benchmark::State &state) {
  TSetup &s = Setup();
  for (auto _ : state)
    CopyPartsToMRP(s.pv, *s.data.MRPTable, state.range(0) != 0,
                   [](int, int) { QCoreApplication::processEvents(); });
  state.counters["rows"] = s.data.MRPTable->RecordCount();
}
BENCHMARK(BM_CopyParts)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("vendorPNs")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What the start-up runs: the copy, then the part index rebuilt from it.
void BM_CopyAndRebuildIndex(benchmark::State &state) {
  TSetup &s = Setup();
  for (auto _ : state) {
    CopyPartsToMRP(s.pv, *s.data.MRPTable, false,
                   [](int, int) { QCoreApplication::processEvents(); });
    RebuildPartIndex();
  }
}
BENCHMARK(BM_CopyAndRebuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// What each activation of the part lookup window runs: the import, then one
// search of the part index with the text it holds.
void BM_LookupActivation(benchmark::State &state) {
  TSetup &s = Setup();
  size_t hits = 0;
  for (auto _ : state) {
    CopyPartsToMRP(s.pv, *s.data.MRPTable, false,
                   [](int, int) { QCoreApplication::processEvents(); });
    RebuildPartIndex();
    hits = SearchPartIndex(QStringLiteral("res 10k"), 5).size();
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_LookupActivation)->Unit(benchmark::kMillisecond)->Iterations(3);

// The search alone, as the typed text and the range buttons run it.
void BM_LookupSearch(benchmark::State &state) {
  TSetup &s = Setup();
  // Run alone (a filter), nothing before it has filled the table.
  if (!s.data.MRPTable->Active() || s.data.MRPTable->RecordCount() < PartCount) {
    CopyPartsToMRP(s.pv, *s.data.MRPTable, false);
    RebuildPartIndex();
  }
  const QString texts[] = {QStringLiteral("res 10k"), QStringLiteral("res 1234 0603"),
                           QStringLiteral("thick film")};
  const QString &text = texts[state.range(0)];
  const int32_t range = int32_t(state.range(1));
  size_t hits = 0;
  for (auto _ : state)
    hits = SearchPartIndex(text, range).size();
  state.counters["hits"] = double(hits);
}
BENCHMARK(BM_LookupSearch)
    ->ArgsProduct({{0, 1, 2}, {1, 5, 25}})
    ->ArgNames({"text", "range"})
    ->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QCoreApplication)
