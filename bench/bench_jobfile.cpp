// Saving and opening a large job: 20,000 parts and six Gerber layers of
// 50,000 shapes each (target: under 500 ms each way).

#include "GlobalData.h"
#include "JobFile.h"
#include "TW_Data.h"
#include "UtilFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int PartCount = 20000;
constexpr int ShapesPerLayer = 50000;

void FillParts(TDataTable &t) {
  t.DisableControls();
  for (int i = 0; i < PartCount; ++i) {
    t.Append();
    t.FieldByName("RefStr").SetAsString(QStringLiteral("R%1").arg(i + 1));
    t.FieldByName("RefType").SetAsString(QStringLiteral("R"));
    t.FieldByName("SortNum").SetAsInteger(i + 1);
    t.FieldByName("PartNum").SetAsString(
        QStringLiteral("PN-%1").arg(i % 400, 5, 10, QLatin1Char('0')));
    t.FieldByName("SCH_Value").SetAsString(QStringLiteral("10K"));
    t.FieldByName("BOM_Value").SetAsString(QStringLiteral("10k"));
    t.FieldByName("Package").SetAsString(QStringLiteral("R0603"));
    t.FieldByName("PCBDecal").SetAsString(QStringLiteral("R0603"));
    t.FieldByName("Side").SetAsString(i % 3 ? QStringLiteral("T") : QStringLiteral("B"));
    t.FieldByName("Placed").SetAsString(QStringLiteral("P"));
    t.FieldByName("Stuffed").SetAsBoolean(true);
    t.FieldByName("SMT_Part").SetAsBoolean(true);
    t.FieldByName("XLocation").SetAsInteger(i * 7 % 5000);
    t.FieldByName("YLocation").SetAsInteger(i * 13 % 4000);
    t.FieldByName("Rotation").SetAsInteger(90 * (i % 4));
    t.FieldByName("Desc").SetAsString(QStringLiteral("RES 10K 1% 0603"));
    t.FieldByName("PartType").SetAsString(QStringLiteral("RESISTOR"));
    t.Post();
  }
  t.EnableControls();
}

void FillLayer(TID_DrawFileFormat &layer, int seed) {
  InitDrawFile(layer);
  for (int i = 0; i < ShapesPerLayer; ++i) {
    const int32_t x = (i * 37 + seed) % 8000;
    const int32_t y = (i * 91 + seed) % 6000;
    switch (i % 3) {
    case 0:
      AddSolidCircle(layer, x, y, 20);
      break;
    case 1:
      AddSolidRect(layer, x, y, -10, -5, 10, 5);
      break;
    default:
      AddPolyLine(layer, 6, x, y, {{0, 0}, {40, 0}, {40, 25}});
      break;
    }
  }
}

// One job in the tables and layers, in a private base folder.
struct TBigJob {
  TBigJob() {
    qputenv("TARNWICK_HOME", dir.path().toUtf8());
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreatePackageTable(*data.LocalDecals);
    CreateMRPTable(*data.MRPTable);
    FillParts(*data.BOMTable);
    int seed = 0;
    for (TID_DrawFileFormat *layer : {&TopSilkLayer, &TopPasteLayer, &TopCopperLayer, &BotSilkLayer,
                                      &BotPasteLayer, &BotCopperLayer})
      FillLayer(*layer, seed += 11);
    path = dir.filePath(QStringLiteral("big.qzv"));
  }
  ~TBigJob() { TW_Data = nullptr; }
  QTemporaryDir dir;
  TTW_Data data;
  QString path;
};

void BM_WriteJobFile(benchmark::State &state) {
  TBigJob job;
  for (auto _ : state)
    WriteJobFile(job.path, *job.data.BOMTable, {});
  state.counters["MB"] = double(QFileInfo(job.path).size()) / 1e6;
}
BENCHMARK(BM_WriteJobFile)->Unit(benchmark::kMillisecond);

void BM_ReadJobFile(benchmark::State &state) {
  TBigJob job;
  WriteJobFile(job.path, *job.data.BOMTable, {});
  QStringList attached;
  for (auto _ : state)
    ReadJobFile(job.path, *job.data.BOMTable, attached);
  state.counters["rows"] = job.data.BOMTable->RecordCount();
  state.counters["shapes"] = TopCopperLayer.ShapeCount;
}
BENCHMARK(BM_ReadJobFile)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QCoreApplication)
