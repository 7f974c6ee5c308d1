// Package PDF synchronisation: the local folder's list merged with the
// server's listing and counted, for 20,000 datasheets on each side (half of
// them named in another letter case there). Target: under 200 ms.
#include "NetClient.h"
#include "PDFViewer.h"

#include <QCoreApplication>
#include <QTimeZone>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

constexpr int FileCount = 20000;

void BM_MergeAndCount(benchmark::State &state) {
  const QDateTime t(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);
  TPdfSyncArray local;
  QList<TRemoteFile> server;
  for (int i = 0; i < FileCount; ++i) {
    const QString name = QStringLiteral("Package_%1.pdf").arg(i);
    local.push_back({name, QString(), t, QDateTime()});
    server.append({i % 2 ? name.toUpper().replace(QStringLiteral(".PDF"), QStringLiteral(".pdf"))
                         : name,
                   t.addSecs(i % 3 ? 10 : 0)});
  }
  for (auto _ : state) {
    TPdfSyncArray list = local;
    MergeServerPdfs(list, server);
    int32_t toServer = 0, fromServer = 0;
    CountSync(list, toServer, fromServer);
    benchmark::DoNotOptimize(fromServer);
    if (list.size() != size_t(FileCount))
      state.SkipWithError("names in another case made a second entry");
  }
}
BENCHMARK(BM_MergeAndCount)->Unit(benchmark::kMillisecond);

} // namespace

TARNWICK_BENCHMARK_MAIN(QCoreApplication)
