// Comparing two jobs of 20,000 parts that differ in 1,000, already read
// (target: under 500 ms), merging them (under 1 s), and Save Package Map to
// AOT over 20,000 parts (under 1 s).

#include "AOT.h"
#include "CompareEngine.h"
#include "GlobalData.h"
#include "MainScrnPackMap.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int PartCount = 20000;
constexpr int Differences = 1000; // every 20th part

QString RefOf(int i) {
  return QStringLiteral("R%1").arg(i + 1);
}

// The parts of a job; with other, every 20th part differs: a quarter of
// them are new, a quarter missing, the rest changed in one field.
void Fill(TDataTable &t, bool other) {
  t.DisableControls();
  for (int i = 0; i < PartCount; ++i) {
    const int kind = i % (PartCount / Differences) == 0 ? (i / (PartCount / Differences)) % 4 : -1;
    if (other && kind == 1)
      continue; // missing from the other job
    const QString ref = other && kind == 0 ? QStringLiteral("C%1").arg(i + 1) : RefOf(i);
    t.Append();
    const auto set = [&t](const char *name, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(name)).SetValue(v);
    };
    set("RefStr", ref);
    set("RefType", RefDesPrefix(ref));
    set("SortNum", RefDesSequence(ref));
    set("PartNum", other && kind == 2 ? QStringLiteral("PN-NEW")
                                      : QStringLiteral("PN-%1").arg(i % 400, 5, 10, QLatin1Char('0')));
    set("SCH_Value", QStringLiteral("10K"));
    set("BOM_Value", QStringLiteral("10k"));
    set("BOM_Part", true);
    set("SCH_Part", false);
    set("SMT_Part", true);
    // Every 50th part was moved from its imported place (an alignment).
    const int x = i * 7 % 5000 + (i % 50 == 0 ? 10 : 0) + (other && kind == 3 ? 25 : 0);
    set("XLocation", x);
    set("YLocation", i * 13 % 4000);
    set("Rotation", 90 * (i % 4));
    set("InXLocation", i * 7 % 5000);
    set("InYLocation", i * 13 % 4000);
    set("InRotation", 90 * (i % 4));
    set("Side", i % 3 ? QStringLiteral("T") : QStringLiteral("B"));
    set("Stuffed", true);
    set("InBOM", true);
    set("InPCB", true);
    set("InSCH", true);
    set("Placed", QStringLiteral("P"));
    set("Desc", QStringLiteral("RES 10K 1% 0603"));
    set("Package", QStringLiteral("PKG%1").arg(i % 200));
    set("PCBDecal", QStringLiteral("DEC%1").arg(i % 200));
    set("PageNum", 0);
    set("PageColor", 0);
    t.Post();
  }
  t.EnableControls();
}

struct TTwoJobs {
  TTwoJobs() {
    qputenv("TARNWICK_HOME", dir.path().toUtf8());
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreateBOMTable(*data.TempTable);
    CreateMRPTable(*data.MRPTable);
    CreateUserDecalMapTable(*data.UDMTable);
    CreateAlignTable(*data.AlignTable);
    Fill(*data.BOMTable, false);
    Fill(*data.TempTable, true);
  }
  ~TTwoJobs() { TW_Data = nullptr; }
  QTemporaryDir dir;
  TTW_Data data;
};

void BM_CompareJobs(benchmark::State &state) {
  TTwoJobs jobs;
  TCompareResult r;
  for (auto _ : state)
    r = CompareParts(*jobs.data.BOMTable, *jobs.data.TempTable, jobs.data.MRPTable, {});
  state.counters["errors"] = r.ErrorCount;
  state.counters["warnings"] = r.WarningCount;
}
BENCHMARK(BM_CompareJobs)->Unit(benchmark::kMillisecond);

void BM_MergeJobs(benchmark::State &state) {
  TTwoJobs jobs;
  TCompareOptions o;
  o.Merge = true;
  TCompareResult r;
  for (auto _ : state) {
    state.PauseTiming();
    CreateBOMTable(*jobs.data.BOMTable);
    Fill(*jobs.data.BOMTable, false);
    state.ResumeTiming();
    r = CompareParts(*jobs.data.BOMTable, *jobs.data.TempTable, jobs.data.MRPTable, o);
  }
  state.counters["inserted"] = r.Inserted;
  state.counters["updated"] = r.Updated;
  state.counters["deleted"] = r.Deleted;
}
BENCHMARK(BM_MergeJobs)->Unit(benchmark::kMillisecond);

// Save Package Map to AOT without its dialogs: the file loaded, the job's
// map and alignments stored and logged, the file written.
void BM_SavePackageMap(benchmark::State &state) {
  TTwoJobs jobs;
  const QString file = QDir(jobs.dir.path()).filePath(QStringLiteral("bench.aot"));
  QStringList changes;
  for (auto _ : state) {
    ClearAOT();
    WriteTextLines(file, {});
    LoadAOTFile(file);
    changes = StorePackageMap(*jobs.data.BOMTable);
    WriteAOTFileAsHeld();
  }
  state.counters["changes"] = changes.size();
}
BENCHMARK(BM_SavePackageMap)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QCoreApplication)
