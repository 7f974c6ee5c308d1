// Rebuilding the main tree after an edit on a large job: 20,000 parts in
// 2,000 line items, with a part selected so the selection is restored.

#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "TW_Data.h"

#include <QApplication>
#include "BenchBomFill.h"
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int PartCount = 20000;
constexpr int ItemCount = 2000;

void BM_RefreshTree(benchmark::State &state) {
  TMessageRecorder messages;
  TTW_Data data;
  TW_Data = &data;
  CreateBOMTable(*data.BOMTable);
  CreateMRPTable(*data.MRPTable);
  CreatePackageTable(*data.LocalDecals);
  BenchBom::FillParts(*data.BOMTable, PartCount, ItemCount, BenchBom::TMix::Placed);
  IgnoreAbsentParts = true;
  TMainForm form;
  MainForm = &form;
  form.RefreshTree();
  form.MainTree->setCurrentItem(form.MainTree->topLevelItem(0)->child(0)->child(0));
  for (auto _ : state)
    form.RefreshTree();
  state.counters["parts"] = double(BOMArray.size());
  state.counters["line_items"] = double(LineItems.size());
  MainForm = nullptr;
  TW_Data = nullptr;
}
BENCHMARK(BM_RefreshTree)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

TARNWICK_BENCHMARK_MAIN(QApplication)
