// Saving and opening a large job: 20,000 parts and six Gerber layers of
// 50,000 shapes each (target: under 500 ms each way).

#include "JobFile.h"

#include "BenchJob.h"
#include "BenchMain.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

using BenchJob::TBigJob;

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
