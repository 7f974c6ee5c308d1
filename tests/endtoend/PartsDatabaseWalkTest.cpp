// A new user tries the parts database of the benchmark: runs the benchmark
// keeping its database, chooses that file as the parts database in
// Edit > System Options, closes Tarnwick and starts it again. The parts are
// copied in at start and show in the parts-database import window.
#include "GlobalData.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "OptionData.h"
#include "Options.h"
#include "PV_DMod.h"
#include "Settings.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "VA4_Import.h"

#include <QAction>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A start as the program makes it: windows, settings, databases, and the
// main window shown with its one-shot timers run out.
std::unique_ptr<TStartUpWindows> Start() {
  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  auto windows = std::make_unique<TStartUpWindows>();
  windows->Create();
  windows->PrepareRun();
  MainForm->show();
  EXPECT_TRUE(TestSupport::RunStartTimers());
  QCoreApplication::processEvents();
  return windows;
}

// The part numbers the import window's grid shows, from its first column
// of part numbers.
bool GridShows(QTableView *grid, const QString &partNum) {
  QAbstractItemModel *model = grid->model();
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("PartNum"))
      return !model->match(model->index(0, c), Qt::DisplayRole, partNum, 1, Qt::MatchExactly).isEmpty();
  return false;
}

TEST(PartsDatabaseWalk, TheBenchmarkDatabaseChosenInSystemOptionsIsCopiedInAtTheNextStart) {
  const QString bench = QStringLiteral(TARNWICK_BUILD_DIR "/bench/bench_pvparts");
  if (!QFileInfo(bench).isExecutable())
    GTEST_SKIP() << "the benchmarks are not built";
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();

  // The benchmark, keeping its database (one quick benchmark is enough).
  const QString keep = home.File("MyParts");
  QProcess run;
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(bench, {"--keep", keep, "--benchmark_filter=BM_LookUpVendPN", "--benchmark_min_time=0.01"});
  ASSERT_TRUE(run.waitForFinished(600000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
  const QString db = keep + "/PartsBench.db";
  ASSERT_TRUE(QFileInfo(db).isFile());

  TMessageRecorder messages;
  const TShellOpenHook previousShell = SetShellOpenHook([](const QString &, const QString &) {});
  const TJobFileDialogHook previousDialog = SetJobFileDialogHook([](const TJobFileDialog &) { return QString(); });
  HomeDir = BaseFolder();
  ResetSettingTargets();

  // First start: the sample database.
  auto windows = Start();
  const int sampleParts = TW_Data->MRPTable->RecordCount();
  EXPECT_GT(sampleParts, 0);
  EXPECT_FALSE(GridShows(VA4_Form->MRPGrid, "BP-000001"));

  // Edit > System Options: the parts database.
  auto *options = MainForm->findChild<QAction *>(QStringLiteral("Option1"));
  ASSERT_TRUE(options);
  options->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(OptionForm->isVisible());
  OptionForm->PVFile_Edit->selectAll();
  QTest::keyClicks(OptionForm->PVFile_Edit, db);
  EXPECT_EQ(SystemOptions.PVFile, db);

  // Closed and started again, as a new process would start.
  MainForm->close();
  windows.reset();
  ResetOptionRecords();
  ResetSettingTargets();
  messages.Clear();
  windows = Start();

  EXPECT_EQ(PVData->PV_FilePathName, db);
  EXPECT_EQ(TW_Data->MRPTable->RecordCount(), 50000 + sampleParts);
  EXPECT_TRUE(GridShows(VA4_Form->MRPGrid, "BP-000001"));
  EXPECT_TRUE(GridShows(VA4_Form->MRPGrid, "BP-050000"));
  EXPECT_EQ(VA4_Form->MRPGrid->model()->rowCount(), 50000 + sampleParts);
  for (const QString &text : messages.Texts())
    EXPECT_FALSE(text.contains("not Found", Qt::CaseInsensitive)) << text.toStdString();

  MainForm->close();
  windows.reset();
  SetJobFileDialogHook(previousDialog);
  SetShellOpenHook(previousShell);
}

} // namespace
