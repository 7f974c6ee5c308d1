#pragma once
// The installed program at its first start, with the view benchmark's
// packages in the shop's library: where the walks over the benchmark's
// saved job begin.

#include "../../bench/BenchJob.h"
#include "MainScrn.h"
#include "PV_DMod.h"
#include "StartTimers.h"
#include "StartUp.h"

#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

// Starts the program's windows into `windows` (call inside
// ASSERT_NO_FATAL_FAILURE).
inline void StartWithBenchPackages(std::unique_ptr<TStartUpWindows> &windows) {
  ASSERT_EQ(FirstStartShuffle(HomeDir), TFirstStart::FreshInstall);
  FreshInstall = true;
  windows = std::make_unique<TStartUpWindows>();
  windows->Create();
  windows->PrepareRun();
  MainForm->show();
  ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
  QCoreApplication::processEvents();
  ASSERT_TRUE(PVData && PVData->PKDataConnection.Connected());
  BenchJob::WritePackages(*PVData);
}

// A menu command of the main window by its object name.
inline QAction *MenuItem(const char *name) {
  return MainForm->findChild<QAction *>(QLatin1String(name));
}
