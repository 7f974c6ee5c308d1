// The job's bill-of-materials table at the size of a large board: filling
// it, walking it in tree order and finding every designator. The warm
// variants repeat a pass over an unchanged table; the after-edit ones time
// the first pass after one row was changed, as after an edit (the cursor
// forgets just that row, which SQLite reports written, and reads it again);
// the after-fill ones the first pass over a table filled anew, as after a
// job is read, every row read from SQLite.
//
//   bench_data [--rows N] [benchmark options]   (N parts, 20,000 by default)

#include "GlobalData.h"
#include "TW_Data.h"

#include <QCoreApplication>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int PartCount = 20000;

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

int WalkTreeIndx(TDataTable &t);

// A data module whose bill of materials holds PartCount parts, its indexes
// made (the first use after the fill makes those left out for the load).
struct TFilledJob {
  TFilledJob() {
    CreateBOMTable(*data.BOMTable);
    Fill(*data.BOMTable);
    WalkTreeIndx(t);
    ChangeOneRow();
  }
  // One row changed behind the cursor's back, as another window's edit
  // does: the cursor read that row before, and reads it again.
  void ChangeOneRow() {
    data.Connection.Execute(QStringLiteral("UPDATE BOMTable SET Status = Status + 1 WHERE rowid = ?"),
                            {QVariant(qlonglong(++changes % PartCount + 1))});
  }
  TTW_Data data;
  TDataTable &t = *data.BOMTable;
  int changes = 0;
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

int WalkTreeIndx(TDataTable &t) {
  t.SetIndexName(QStringLiteral("TreeIndx"));
  int seen = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    benchmark::DoNotOptimize(t.FieldByName("RefStr").AsString());
    ++seen;
  }
  t.SetIndexName(QStringLiteral("RefDesIndx"));
  return seen;
}

int LocateEveryRefDes(TDataTable &t) {
  int found = 0;
  for (int i = 0; i < PartCount; ++i)
    found += t.FindKey({RefOf(i)}) ? 1 : 0;
  return found;
}

void CountersPerRow(benchmark::State &state, int rows) {
  state.counters["rows"] = rows;
  // Time per row, to compare table sizes.
  state.counters["per_row"] =
      benchmark::Counter(double(rows) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A pass repeated over the unchanged table (warm), or each after a row
// changed behind the cursor (after an edit); pass returns the rows it met.
template <class TPass> void TimePasses(benchmark::State &state, bool afterEdit, TPass pass) {
  TFilledJob job;
  job.t.SetIndexName(QStringLiteral("RefDesIndx"));
  int rows = afterEdit ? 0 : pass(job.t); // warm: the first pass is not timed
  for (auto _ : state) {
    if (afterEdit) {
      state.PauseTiming();
      job.ChangeOneRow();
      state.ResumeTiming();
    }
    rows = pass(job.t);
  }
  CountersPerRow(state, rows);
}

void BM_WalkTreeIndx(benchmark::State &state) { TimePasses(state, false, WalkTreeIndx); }
BENCHMARK(BM_WalkTreeIndx)->Unit(benchmark::kMillisecond);

void BM_WalkTreeIndxAfterEdit(benchmark::State &state) { TimePasses(state, true, WalkTreeIndx); }
BENCHMARK(BM_WalkTreeIndxAfterEdit)->Unit(benchmark::kMillisecond);

void BM_LocateRefDes(benchmark::State &state) { TimePasses(state, false, LocateEveryRefDes); }
BENCHMARK(BM_LocateRefDes)->Unit(benchmark::kMillisecond);

void BM_LocateRefDesAfterEdit(benchmark::State &state) { TimePasses(state, true, LocateEveryRefDes); }
BENCHMARK(BM_LocateRefDesAfterEdit)->Unit(benchmark::kMillisecond);

// The first pass over a table filled anew: every row is read from SQLite.
template <class TPass> void TimeFirstPasses(benchmark::State &state, TPass pass) {
  TTW_Data data;
  TDataTable &t = *data.BOMTable;
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CreateBOMTable(t);
    Fill(t);
    t.SetIndexName(QStringLiteral("RefDesIndx"));
    state.ResumeTiming();
    rows = pass(t);
  }
  CountersPerRow(state, rows);
}

void BM_WalkTreeIndxAfterFill(benchmark::State &state) { TimeFirstPasses(state, WalkTreeIndx); }
BENCHMARK(BM_WalkTreeIndxAfterFill)->Unit(benchmark::kMillisecond);

void BM_LocateRefDesAfterFill(benchmark::State &state) { TimeFirstPasses(state, LocateEveryRefDes); }
BENCHMARK(BM_LocateRefDesAfterFill)->Unit(benchmark::kMillisecond);

// Takes "--rows N" or "--rows=N" out of the arguments; false on a bad count.
bool TakeRows(int &argc, char **argv) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const char *value = nullptr;
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
      value = argv[++i];
    else if (std::strncmp(argv[i], "--rows=", 7) == 0)
      value = argv[i] + 7;
    else {
      argv[out++] = argv[i];
      continue;
    }
    char *end = nullptr;
    const long rows = std::strtol(value, &end, 10);
    if (*value == '\0' || *end != '\0' || rows < 1 || rows > 10000000)
      return false;
    PartCount = int(rows);
  }
  argc = out;
  argv[out] = nullptr;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (!TakeRows(argc, argv)) {
    std::fprintf(stderr, "bench_data: --rows takes a part count from 1 to 10000000\n");
    return 2;
  }
  return BenchmarkMain<QCoreApplication>(argc, argv);
}
