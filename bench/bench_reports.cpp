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
#include "BenchBomFill.h"
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

struct TJob {
  TMessageRecorder messages;
  TTW_Data data;
  TJob(int parts, int items) {
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreateMRPTable(*data.MRPTable);
    CreatePackageTable(*data.LocalDecals);
    CreateReportTable(*data.ReportTable);
    BenchBom::FillParts(*data.BOMTable, parts, items, BenchBom::TMix::Varied);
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
