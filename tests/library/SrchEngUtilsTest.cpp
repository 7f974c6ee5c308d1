#include "SrchEngUtils.h"

#include "Messages.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QStringList MasterFiles{"Sorlex.MJF",     "Sorlex.MJL",        "Sorlex_P1.MJF",
                              "Sorlex_P1.MJL",  "Sorlex_CT1.MJF",    "Sorlex_CT1.MJL",
                              "Sorlex_CFG.txt", "Sorlex_P1_CFG.txt", "Sorlex_CT1_CFG.txt"};

class SrchEngUtilsTest : public ::testing::Test {
protected:
  void TearDown() override { SrchEngClose(); }

  QString Data(const QString &name = QString()) const { return home_.File("Data/" + name); }

  QStringList LogLines() const {
    return QString::fromUtf8(TestSupport::ReadAll(Data("Log_StartUp.txt"))).split("\r\n", Qt::SkipEmptyParts);
  }

  bool Open(const QString &pvFile, bool force, bool &rebuilt) {
    return SrchEngOpen(Data(), pvFile, force, rebuilt);
  }

  void PutPackage(const QString &name, const QString &desc) {
    ASSERT_TRUE(Index_Insert("Sorlex_P1", Data("PackSrchData"), name, desc));
  }

  TestSupport::TempHome home_;
  TMessageRecorder messages_;
};

// Each test starts as the program does, whatever ran before it: no index
// folder is known yet.
TEST(SrchEngUtilsFirst, PackageSearchBeforeOpenIsEmpty) {
  ASSERT_TRUE(SrchEngIndexDir().isEmpty());
  TSrchResultArray hits{{5, "X", "Y"}};
  SrchPackages("soic", 5, hits);
  EXPECT_TRUE(hits.empty());
}

TEST_F(SrchEngUtilsTest, FreshFolderBuildsMastersAndCreatesEveryIndex) {
  bool rebuilt = false;
  EXPECT_TRUE(Open("/somewhere/else/Stock.db", false, rebuilt));
  EXPECT_TRUE(rebuilt);
  for (const QString &f : MasterFiles)
    EXPECT_TRUE(QFileInfo::exists(Data(f))) << f.toStdString();
  for (const char *f : {"Stock.JFD", "PackSrchData.JFD", "DataSheet.JFD", "CompType.JFD"})
    EXPECT_TRUE(QFileInfo::exists(Data(f))) << f;
  EXPECT_EQ(SrchEngPVIndexName(), "Stock");
  EXPECT_EQ(SrchEngIndexDir(), Data());
  EXPECT_EQ(LogLines(), QStringList({"Rebuilding Master Indexes (.MJF and .MJL)",
                                     "Deleting all previous Indexing", "Opening PV " + Data("Stock"),
                                     "Opening " + Data("PackSrchData"), "Opening DataSheet",
                                     "Opening CompType"}));
  EXPECT_TRUE(messages_.Texts().isEmpty());

  PutPackage("SOIC-8", "SMALL OUTLINE 8 PINS");
  TSrchResultArray hits;
  SrchPackages("outline", 5, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].PartNum, "SOIC-8");

  // Up to date now: a second open rebuilds nothing and keeps the items.
  SrchEngClose();
  EXPECT_TRUE(Open("Stock.mdb", false, rebuilt));
  EXPECT_FALSE(rebuilt);
  SrchPackages("outline", 5, hits);
  EXPECT_EQ(hits.size(), 1u);
}

// The rebuild makes the program's indexes anew: their items stay until the
// batch that writes the new ones ends, then they are gone; files of the
// same kinds the program did not make stay byte for byte.
TEST_F(SrchEngUtilsTest, StaleConfigOrForceDeletesAllIndexing) {
  bool rebuilt = false;
  ASSERT_TRUE(Open("Stock", false, rebuilt));
  const QStringList users{"Customer.jfd", "Customer.JFD", "Old.JSD", "Notes.JFD-journal"};
  for (const QString &f : users)
    TestSupport::WriteAll(Data(f), "the user's " + f.toUtf8());
  for (int round = 0; round < 2; ++round) {
    PutPackage("SOIC-8", "SMALL OUTLINE 8 PINS");
    bool force = round == 1;
    if (!force) {
      // The user edits a configuration after the masters were built.
      QFile config(Data("Sorlex_P1_CFG.txt"));
      ASSERT_TRUE(config.open(QIODevice::Append));
      config.setFileTime(QFileInfo(Data("Sorlex_P1.MJF")).lastModified().addSecs(60),
                         QFileDevice::FileModificationTime);
    }
    // Indexes stay open here: the wrapper has to close them itself.
    EXPECT_TRUE(Open("Stock", force, rebuilt));
    EXPECT_TRUE(rebuilt);
    TSrchResultArray hits;
    SrchPackages("outline", 5, hits);
    EXPECT_EQ(hits.size(), 1u) << "round " << round;
    ASSERT_TRUE(Index_Open(PackageIndexer(), PackageIndexPath()));
    Index_SyncStart();
    EXPECT_TRUE(Index_SyncFinish());
    SrchPackages("outline", 5, hits);
    EXPECT_TRUE(hits.empty()) << "round " << round;
    EXPECT_TRUE(LogLines().contains("Deleting all previous Indexing"));
    for (const QString &f : users)
      EXPECT_EQ(TestSupport::ReadAll(Data(f)), "the user's " + f.toUtf8()) << f.toStdString();
  }
}

TEST_F(SrchEngUtilsTest, EmptyPartsNameSkipsThePartsIndex) {
  bool rebuilt = false;
  EXPECT_TRUE(Open("", false, rebuilt));
  EXPECT_TRUE(LogLines().contains("Opening PV " + Data()));
  const QStringList indexes = QDir(Data()).entryList({"*.JFD"});
  EXPECT_EQ(indexes, QStringList({"CompType.JFD", "DataSheet.JFD", "PackSrchData.JFD"}));
}

TEST_F(SrchEngUtilsTest, AnIndexThatCannotBeMadeIsReportedAndTheOthersOpen) {
  bool rebuilt = false;
  ASSERT_TRUE(Open("Stock", false, rebuilt));
  SrchEngClose();
  // A folder where the package index's file belongs cannot become an index.
  QFile::remove(Data("PackSrchData.JFD"));
  ASSERT_TRUE(QDir().mkpath(Data("PackSrchData.JFD")));
  EXPECT_FALSE(Open("Stock", false, rebuilt));
  EXPECT_EQ(messages_.Texts(), QStringList({"Fatal Error Opening Package Search Engine"}));
  EXPECT_TRUE(Index_Open("Sorlex_CT1", Data("CompType")));
  EXPECT_TRUE(Index_Open("Sorlex", Data("Stock")));
}

} // namespace
