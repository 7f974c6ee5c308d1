// Rebuilding the main tree after an edit on a large job: 20,000 parts in
// 2,000 line items, with a part selected so the selection is restored.

#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "TW_Data.h"

#include <QApplication>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int PartCount = 20000;
constexpr int ItemCount = 2000;

void Fill(TDataTable &t) {
  t.DisableControls();
  const char *letters[] = {"R", "C", "L", "U", "D"};
  for (int i = 0; i < PartCount; ++i) {
    const int item = i % ItemCount;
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
    set("SMT_Part", true);
    set("Package", QStringLiteral("R0603"));
    set("PCBDecal", QStringLiteral("R0603"));
    set("Desc", QStringLiteral("Part of item %1").arg(item));
    set("Side", QStringLiteral("T"));
    set("Placed", QStringLiteral("U"));
    set("Stuffed", true);
    set("InBOM", true);
    set("InPCB", true);
    set("InSCH", true);
    set("XLocation", i * 7 % 5000);
    set("YLocation", i * 13 % 4000);
    set("Rotation", 90 * (i % 4));
    set("PageNum", 0);
    set("PageColor", 0);
    t.Post();
  }
  t.EnableControls();
}

void BM_RefreshTree(benchmark::State &state) {
  TMessageRecorder messages;
  TTW_Data data;
  TW_Data = &data;
  CreateBOMTable(*data.BOMTable);
  CreateMRPTable(*data.MRPTable);
  CreatePackageTable(*data.LocalDecals);
  Fill(*data.BOMTable);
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
