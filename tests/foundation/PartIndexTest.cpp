/*
 * Tests the part-number search index built from the MRP table. The fixture points the global data
 * at a fresh table and serves the settings file name through the index hooks. It also collects
 * each progress text those hooks report. Found opens the index at its base path and returns the
 * part numbers a search yields, in the order given. The tests cover the index location, rebuild
 * and resync, overlapping rebuilds, and user input during a rebuild.
 */
#include "PartIndex.h"

#include "GlobalData.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "TextIndex.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class PartIndexTest : public ::testing::Test {
protected:
  void SetUp() override {
    TW_Data = &data_;
    CreateMRPTable(*data_.MRPTable);
    // The hooks read setting_ and counts_ at call time, so a test may change the setting or
    // replace ShowCount before rebuilding.
    PartIndexHooks.PartsDatabaseFile = [this] { return setting_; };
    PartIndexHooks.ShowCount = [this](const QString &text) { counts_ << text; };
  }
  void TearDown() override {
    // The index is closed before the hooks and global data are cleared, so no hook outlives this
    // fixture and the next test opens its index afresh.
    Index_Close();
    PartIndexHooks = {};
    TW_Data = nullptr;
  }

  void Add(const QString &partNum, const QString &desc) {
    TDataTable &t = *data_.MRPTable;
    t.Append();
    t.FieldByName("PartNum").SetAsString(partNum);
    t.FieldByName("Desc").SetAsString(desc);
    t.Post();
  }

  QStringList Found(const QString &text) {
    EXPECT_TRUE(Index_Open("Sorlex", PartIndexBasePath()));
    TSrchResultArray hits;
    Index_SearchData(text, 1, hits);
    QStringList keys;
    for (const auto &h : hits)
      keys << h.PartNum;
    return keys;
  }

  TestSupport::TempHome home_;
  TTW_Data data_;
  QString setting_ = "C:\\Parts\\Stock.mdb";
  QStringList counts_;
};

TEST_F(PartIndexTest, BasePathFollowsTheSettingsFileName) {
  // The folder and last extension are dropped: "C:\\Parts\\Stock.mdb" gives Data/Stock, and
  // "/elsewhere/My.Parts.db" gives Data/My.Parts.
  EXPECT_EQ(PartIndexBasePath(), home_.File("Data/Stock"));
  setting_ = "/elsewhere/My.Parts.db";
  EXPECT_EQ(PartIndexBasePath(), home_.File("Data/My.Parts"));
  EXPECT_EQ(PartIndexName("Bare"), "Bare");
}

TEST_F(PartIndexTest, RebuildIndexesEveryRowAndDropsDeletedParts) {
  Add("100-0001", "RES 10K 1% 0603");
  Add("110-0001", "CAP CER 0.1UF 0603");
  Add("140-0003", "IC MCU LQFP-48");
  ASSERT_TRUE(data_.MRPTable->Locate("PartNum", {"110-0001"}));
  const int row = data_.MRPTable->RecNo();

  RebuildPartIndex();
  EXPECT_EQ(Found("0603"), QStringList({"100-0001", "110-0001"}));
  EXPECT_EQ(Found("lqfp"), QStringList({"140-0003"}));
  // ShowCount is called once per row as "n of total", here three rows.
  EXPECT_EQ(counts_, QStringList({"1 of 3", "2 of 3", "3 of 3"}));
  // The rebuild puts the table back on the row it started from and re-enables its controls.
  EXPECT_EQ(data_.MRPTable->RecNo(), row);
  EXPECT_FALSE(data_.MRPTable->ControlsDisabled());

  ASSERT_TRUE(data_.MRPTable->Locate("PartNum", {"100-0001"}));
  data_.MRPTable->Delete();
  RebuildPartIndex();
  EXPECT_EQ(Found("0603"), QStringList({"110-0001"}));
}

TEST_F(PartIndexTest, EmptyTableGivesAnEmptyIndexAndLeavesTheCountAlone) {
  Add("100-0001", "RES 10K 1% 0603");
  RebuildPartIndex();
  data_.MRPTable->EmptyTable();
  counts_.clear();
  RebuildPartIndex();
  // An empty table reports no progress at all.
  EXPECT_TRUE(counts_.isEmpty());
  EXPECT_TRUE(Found("res").isEmpty());
}

TEST_F(PartIndexTest, ResyncEmptiesAndRefills) {
  Add("100-0001", "RES 10K 1% 0603");
  RebuildPartIndex();
  // An item the table does not hold (left from an earlier import).
  ASSERT_TRUE(Index_Insert("Sorlex", PartIndexBasePath(), "OLD-1", "RES OLD"));
  ResyncPartIndex();
  EXPECT_EQ(Found("res"), QStringList({"100-0001"}));
}

TEST_F(PartIndexTest, ARebuildStartedWhileOneRunsDoesNothing) {
  for (int i = 0; i < 50; ++i)
    Add(QStringLiteral("P-%1").arg(i), "PART");
  int nested = 0;
  // Events the rebuild lets run try to start a second one.
  PartIndexHooks.ShowCount = [&](const QString &) {
    QTimer::singleShot(0, [&] {
      ++nested;
      RebuildPartIndex();
      ResyncPartIndex();
    });
  };
  RebuildPartIndex();
  // A positive count shows that events ran while the rebuild went on, yet every one of the 50 rows
  // is still indexed below.
  EXPECT_GT(nested, 0);
  const int whileRunning = nested;
  PartIndexHooks.ShowCount = {};
  QCoreApplication::processEvents(); // the last tick's attempt, now allowed
  // Only the attempt queued on the last tick runs after the rebuild ends, adding exactly one.
  EXPECT_EQ(nested, whileRunning + 1);
  EXPECT_EQ(Found("part").size(), 50);
}

// The rebuild lets the windows repaint, but a key or click of the user is
// dropped: it could start another command in the loop, and run later it
// would act where the user no longer looks.
TEST_F(PartIndexTest, UserInputDuringTheRebuildIsDropped) {
  for (int i = 0; i < 5; ++i)
    Add(QStringLiteral("P-%1").arg(i), "PART");
  QWindow window;
  window.show();
  struct TKeys : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::KeyPress)
        ++count;
      return false;
    }
  } keys;
  window.installEventFilter(&keys);
  int ticks = 0;
  int duringRebuild = -1;
  PartIndexHooks.ShowCount = [&](const QString &) {
    // The key is queued on the first tick only; later ticks record the filter's count, so 0 means
    // the key never arrived while events ran.
    if (ticks++ == 0)
      TestSupport::QueueUserKeyPress(&window);
    duringRebuild = keys.count;
  };
  RebuildPartIndex();
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(duringRebuild, 0);
  // Dropped, not held back: nothing runs once the loop is over.
  TestSupport::DeliverQueuedInput();
  EXPECT_EQ(keys.count, 0);
}

} // namespace
