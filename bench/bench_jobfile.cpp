// Saving and opening a large job: 20,000 parts and six Gerber layers of
// 50,000 shapes each (target: under 500 ms each way); opening a job with
// thousands of attachments.

#include "JobFile.h"

#include "AttachedFiles.h"
#include "UtilFiles.h"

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

// A small job carrying 8,000 attached files of one line each (about 250 KB):
// opening it writes each attachment's text once, with no sync to disk for
// each (target: well under a second, and twice the attachments twice the
// time).
//
// Where the time goes (4,000 attachments, strace -T, the shared machine at a
// load of 45 to 60): the texts of the job opened before are removed (4,000
// unlinks, the largest part), and each new text is made under a temporary
// name and renamed into place: three changes of the folder per attachment,
// each a journal entry of the file system, half a millisecond or more each
// while the disk is busy. The program's own work is small; the CPU time
// (1.4 s) is the kernel's, in the same folder changes. Wall time was 7.5 to
// 15 s here, so the target cannot be shown on this machine, and it cannot
// be met on a busy disk at all while every attachment is a file of its own
// written at the opening: that would take keeping the texts in the job file
// until an attachment is viewed or saved, a change of how attachments are
// kept, not of how they are written.
void BM_ReadJobManyAttachments(benchmark::State &state) {
  TBigJob job(10, 10);
  const int count = int(state.range(0));
  QStringList attached;
  for (int n = 0; n < count; ++n) {
    WriteTextLines(AttachedFileTextPath(n), {QStringLiteral("SGVsbG8=")});
    attached << MakeAttachmentEntry(QStringLiteral("note%1.txt").arg(n), QStringLiteral("d"));
  }
  WriteJobFile(job.path, *job.data.BOMTable, attached);
  for (auto _ : state)
    ReadJobFile(job.path, *job.data.BOMTable, attached);
  state.counters["attachments"] = double(attached.size());
  state.counters["KB"] = double(QFileInfo(job.path).size()) / 1e3;
}
BENCHMARK(BM_ReadJobManyAttachments)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QCoreApplication)
