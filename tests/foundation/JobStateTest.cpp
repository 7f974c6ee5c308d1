// The shown job set aside and put back by one swap: every piece ClearJob
// empties comes back as it was, the tables' rows included, and a job made
// anew shows as an empty one.
#include "JobState.h"

#include "GlobalData.h"
#include "OptionData.h"
#include "TW_Data.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class JobStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    data = std::make_unique<TTW_Data>();
    TW_Data = data.get();
    CreateBOMTable(*TW_Data->BOMTable);
    CreatePackageTable(*TW_Data->LocalDecals);
    FoundationHooks = {};
  }
  void TearDown() override {
    ResetFoundationState();
    ResetOptionRecords();
    TW_Data = nullptr;
  }

  void AddPart(const QString &ref) {
    TDataTable &t = *TW_Data->BOMTable;
    t.Append();
    t.FieldByName("RefStr").SetAsString(ref);
    t.Post();
  }
  QStringList Parts() {
    QStringList refs;
    TDataTable &t = *TW_Data->BOMTable;
    for (t.First(); !t.Eof(); t.Next())
      refs << t.FieldByName("RefStr").AsString();
    return refs;
  }

  std::unique_ptr<TTW_Data> data;
};

TEST_F(JobStateTest, ASwapSetsTheWholeJobAsideAndASecondPutsItBack) {
  AddPart("R1");
  AddPart("R2");
  JobFileName = "/jobs/a.qzv";
  JobModified = true;
  OutlineCount = 1;
  OutlineX[1] = 5;
  TopCompRef = TPoint{10, 20};
  TopCompRefSet = true;
  OriMarks.push_back({1, 2, true});
  TopMaskHoles.push_back(TID_Rect{});
  TrayLabelList.push_back({"A1", "PN-1"});
  AttachedFileTimes.resize(2);
  SelectedRefDes = "R2";
  AOTFileName = "/jobs/a.aot";
  AOTLoaded = true;
  JobOptions.InputNetlistFileName = "/jobs/a.net";
  SystemOptions.RefDesMap = {{"R", "RES"}};
  const QString folder = AttachedTextFolder;

  TJobState aside;
  SwapJobState(aside);
  // The job shown is empty; the state set aside holds it.
  EXPECT_TRUE(Parts().isEmpty());
  EXPECT_TRUE(JobFileName.isEmpty());
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(OutlineCount, 0);
  EXPECT_FALSE(TopCompRefSet);
  EXPECT_TRUE(OriMarks.empty() && TopMaskHoles.empty() && TrayLabelList.empty());
  EXPECT_TRUE(AttachedFileTimes.empty());
  EXPECT_TRUE(SelectedRefDes.isEmpty());
  EXPECT_FALSE(AOTLoaded);
  EXPECT_NE(AttachedTextFolder, folder);
  EXPECT_EQ(aside.JobFileName, "/jobs/a.qzv");

  // Another job read meanwhile, then given up: the swap back restores all.
  AddPart("X9");
  JobFileName = "/jobs/refused.qzv";
  JobOptions.InputNetlistFileName = "/jobs/other.net";
  SystemOptions.RefDesMap = {{"X", "OTHER"}};
  SwapJobState(aside);
  EXPECT_EQ(Parts(), (QStringList{"R1", "R2"}));
  EXPECT_EQ(JobFileName, "/jobs/a.qzv");
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(OutlineCount, 1);
  EXPECT_EQ(OutlineX[1], 5);
  EXPECT_TRUE(TopCompRefSet);
  EXPECT_EQ(TopCompRef.X, 10);
  EXPECT_EQ(OriMarks.size(), 1u);
  EXPECT_EQ(TopMaskHoles.size(), 1u);
  EXPECT_EQ(TrayLabelList.size(), 1u);
  EXPECT_EQ(AttachedFileTimes.size(), 2u);
  EXPECT_EQ(SelectedRefDes, "R2");
  EXPECT_TRUE(AOTLoaded);
  EXPECT_EQ(AOTFileName, "/jobs/a.aot");
  EXPECT_EQ(JobOptions.InputNetlistFileName, "/jobs/a.net");
  EXPECT_EQ(SystemOptions.RefDesMap, (TRefDesMapRows{{"R", "RES"}}));
  EXPECT_EQ(AttachedTextFolder, folder);
  // What was set aside is the job given up.
  EXPECT_EQ(aside.JobFileName, "/jobs/refused.qzv");
  SwapJobState(aside);
  EXPECT_EQ(Parts(), QStringList{"X9"});
}

} // namespace
