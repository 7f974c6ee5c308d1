// The job's bill-of-materials table at the size of a large board: filling
// it, walking it in tree order and finding every designator.

#include "GlobalData.h"
#include "TW_Data.h"

#include <QCoreApplication>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int PartCount = 20000;

QString RefOf(int i) { return QStringLiteral("R%1").arg(i + 1); }

void Fill(TDataTable &t) {
  t.DisableControls();
  for (int i = 0; i < PartCount; ++i) {
    t.Append();
    t.FieldByName("RefStr").SetAsString(RefOf(i));
    t.FieldByName("RefType").SetAsString(QStringLiteral("R"));
    t.FieldByName("SortNum").SetAsInteger(i + 1);
    t.FieldByName("PartNum").SetAsString(QStringLiteral("PN-%1").arg(i % 400, 5, 10, QLatin1Char('0')));
    t.FieldByName("PartType").SetAsString(QStringLiteral("TYPE%1").arg(i % 12));
    t.FieldByName("BOM_Value").SetAsString(QStringLiteral("10k"));
    t.FieldByName("Package").SetAsString(QStringLiteral("R0603"));
    t.FieldByName("PCBDecal").SetAsString(QStringLiteral("R0603"));
    t.FieldByName("Side").SetAsString(QStringLiteral("T"));
    t.FieldByName("Placed").SetAsString(QStringLiteral("U"));
    t.FieldByName("Stuffed").SetAsBoolean(true);
    t.FieldByName("XLocation").SetAsInteger(i * 7 % 5000);
    t.FieldByName("YLocation").SetAsInteger(i * 13 % 4000);
    t.FieldByName("Rotation").SetAsInteger(90 * (i % 4));
    t.Post();
  }
  t.EnableControls();
}

// A data module whose bill of materials holds PartCount parts.
struct TFilledJob {
  TFilledJob() {
    CreateBOMTable(*data.BOMTable);
    Fill(*data.BOMTable);
  }
  TTW_Data data;
  TDataTable &t = *data.BOMTable;
};

void BM_FillBOMTable(benchmark::State &state) {
  TTW_Data data;
  for (auto _ : state) {
    CreateBOMTable(*data.BOMTable);
    Fill(*data.BOMTable);
  }
  state.counters["rows"] = data.BOMTable->RecordCount();
}
BENCHMARK(BM_FillBOMTable)->Unit(benchmark::kMillisecond);

void BM_WalkTreeIndx(benchmark::State &state) {
  TFilledJob job;
  TDataTable &t = job.t;
  int seen = 0;
  for (auto _ : state) {
    t.SetIndexName(QStringLiteral("TreeIndx"));
    seen = 0;
    for (t.First(); !t.Eof(); t.Next()) {
      benchmark::DoNotOptimize(t.FieldByName("RefStr").AsString());
      ++seen;
    }
    t.SetIndexName(QStringLiteral("RefDesIndx"));
  }
  state.counters["rows"] = seen;
}
BENCHMARK(BM_WalkTreeIndx)->Unit(benchmark::kMillisecond);

void BM_LocateRefDes(benchmark::State &state) {
  TFilledJob job;
  TDataTable &t = job.t;
  t.SetIndexName(QStringLiteral("RefDesIndx"));
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (int i = 0; i < PartCount; ++i)
      found += t.FindKey({RefOf(i)}) ? 1 : 0;
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_LocateRefDes)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QCoreApplication)
