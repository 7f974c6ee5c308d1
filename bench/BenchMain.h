#pragma once
// The main() of every benchmark: a Qt application of the kind the measured
// code needs (timers want an event-loop owner, drawing wants a GUI one),
// offscreen unless a platform is set.
#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

// For a benchmark whose main() takes options of its own first.
template <class AppClass> int BenchmarkMain(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  AppClass app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#define TARNWICK_BENCHMARK_MAIN(AppClass)                                                          \
  int main(int argc, char **argv) { return BenchmarkMain<AppClass>(argc, argv); }
