// The printed bills on a large job: the report table filled from 20,000
// parts, and a purchasing bill of 5,000 line items (about 150 pages) laid
// out in two passes and written to PDF. TW_BENCH_PDF names a file to keep
// the bill in (to look at it).

#include "GlobalData.h"
#include "LineItems.h"
#include "Messages.h"
#include "Reports.h"
#include "TW_Data.h"

#include <QApplication>
#include <QTemporaryDir>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

void Fill(TDataTable &t, int parts, int items) {
  t.DisableControls();
  const char *letters[] = {"R", "C", "L", "U", "D"};
  for (int i = 0; i < parts; ++i) {
    const int item = i % items;
    const QString prefix = QString::fromLatin1(letters[item % 5]);
    t.Append();
    const auto set = [&t](const char *name, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(name)).SetValue(v);
    };
    set("RefStr", prefix + QString::number(i + 1));
    set("RefType", prefix);
    set("SortNum", i + 1);
    set("PartNum", QStringLiteral("PN-%1").arg(item, 5, 10, QLatin1Char('0')));
    set("SCH_Value", QStringLiteral("10K"));
    set("BOM_Value", QStringLiteral("10K"));
    set("BOM_Part", true);
    set("SCH_Part", true);
    set("SMT_Part", i % 7 != 0);
    set("Package", QStringLiteral("R0603"));
    set("PCBDecal", QStringLiteral("R0603"));
    set("Desc", QStringLiteral("Resistor thick film 10K 1% 0.1W of item %1").arg(item));
    set("Side", i % 3 ? QStringLiteral("T") : QStringLiteral("B"));
    set("Placed", i % 5 ? QStringLiteral("U") : QStringLiteral("H"));
    set("Stuffed", true);
    set("InBOM", true);
    set("InPCB", true);
    set("InSCH", true);
    set("XLocation", 0);
    set("YLocation", 0);
    set("Rotation", 0);
    set("PageNum", 0);
    set("PageColor", 0);
    t.Post();
  }
  t.EnableControls();
}

struct TJob {
  TMessageRecorder messages;
  TTW_Data data;
  TJob(int parts, int items) {
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreateMRPTable(*data.MRPTable);
    CreatePackageTable(*data.LocalDecals);
    CreateReportTable(*data.ReportTable);
    Fill(*data.BOMTable, parts, items);
    IgnoreAbsentParts = true;
    BuildLineItemModel(1);
  }
  ~TJob() { TW_Data = nullptr; }
};

void BM_FillReportTable(benchmark::State &state) {
  TJob job(20000, 2000);
  for (auto _ : state) {
    int32_t counter = 0;
    TReportFilter f;
    f.Top = f.Bot = f.Mach = f.Hand = f.SMT = f.THT = true;
    FillReportTable(counter, f, QStringLiteral("All"));
  }
  state.counters["parts"] = double(BOMArray.size());
  state.counters["rows"] = double(TW_Data->ReportTable->RecordCount());
}
BENCHMARK(BM_FillReportTable)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PurchasingBillPdf(benchmark::State &state) {
  TJob job(15000, 5000);
  FillPurchasingSections();
  QTemporaryDir dir;
  const QString keep = qEnvironmentVariable("TW_BENCH_PDF");
  const QString pdf = keep.isEmpty() ? dir.filePath(QStringLiteral("bill.pdf")) : keep;
  TReportContext context;
  context.Boards = 25;
  context.UserJobName = QStringLiteral("Bench");
  context.JobFileName = QStringLiteral("bench.qzv");
  int pages = 0;
  for (auto _ : state) {
    const std::unique_ptr<TReport> report = MakeTableReport(TReportKind::PurchasingBOM, context);
    WriteReportPdf(*report, true, pdf, QStringLiteral("Purchasing BOM Report"));
    pages = report->PageCount();
  }
  state.counters["rows"] = double(TW_Data->ReportTable->RecordCount());
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PurchasingBillPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

TARNWICK_BENCHMARK_MAIN(QApplication)
