#pragma once
// The installed program at its first start, with the view benchmark's
// packages in the shop's library: where the walks over the benchmark's
// saved job begin.

#include "../../bench/BenchJob.h"
#include "MainScrn.h"
#include "PV_DMod.h"
#include "StartTimers.h"
#include "StartUp.h"

#include "GlobalData.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

// The view benchmark, which writes the saved jobs the walks open.
inline const QString BenchProgram = QStringLiteral(TARNWICK_BUILD_DIR "/bench/bench_boardview");

// The installed layout in home and, in its BOMs folder, the benchmark's job
// of that many parts and shapes per layer (call inside ASSERT_NO_FATAL_FAILURE).
inline void InstallWithBenchJob(TestSupport::TempHome &home, int parts, int shapes, QString &job) {
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();
  job = HomeDir + QStringLiteral("BOMs/Board.qzv");
  QProcess save;
  save.start(BenchProgram, {QStringLiteral("--save-job"), job, QStringLiteral("--parts"),
                            QString::number(parts), QStringLiteral("--shapes"),
                            QString::number(shapes)});
  ASSERT_TRUE(save.waitForFinished(120000));
  ASSERT_EQ(save.exitCode(), 0) << save.readAllStandardError().toStdString();
}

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
