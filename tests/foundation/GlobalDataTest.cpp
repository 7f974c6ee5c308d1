/*
 * Tests ClearJob against the shared job globals and the FoundationHooks table. The fixture
 * installs a fresh TTW_Data with its BOM table created and empty hooks. A test may then swap in
 * hooks that log their names to calls, run ClearJob, and check the logged order or the globals it
 * left behind. THookBinder is tested separately for which hooks it empties when destroyed, and the
 * status colours for their order. The globals outlive each test, so TearDown puts back the hooks,
 * the data pointer and five flags; tests that set other kept globals clear those themselves.
 */
#include "GlobalData.h"
#include "Checked.h"
#include "TW_Data.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test a fresh data module and empty hooks, and puts both back.
class GlobalDataTest : public ::testing::Test {
protected:
  // Order matters here: TW_Data must point at the new module before CreateBOMTable reaches
  // BOMTable through it, and the hooks are emptied so no hook left from an earlier test can run.
  void SetUp() override {
    data = std::make_unique<TTW_Data>();
    TW_Data = data.get();
    CreateBOMTable(*TW_Data->BOMTable);
    FoundationHooks = {};
  }
  // TW_Data is nulled before the unique_ptr member frees the module afterwards, so the global
  // never points at freed memory; the flags that ClearJob reads go back to false.
  void TearDown() override {
    FoundationHooks = {};
    TW_Data = nullptr;
    RefDesMapEdited = AOTEnabled = AOTLoaded = CountByLI = JobModified = false;
  }

  // Hooks that write their name (and argument) into calls.
  void RecordHooks() {
    // rec returns a hook per name; each lambda keeps the fixture pointer and the literal, so every
    // call appends the same name in call order.
    auto rec = [this](const char *name) { return [this, name] { calls << name; }; };
    FoundationHooks.SaveRefDesMap = rec("SaveRefDesMap");
    FoundationHooks.ReloadRefDesMap = rec("ReloadRefDesMap");
    FoundationHooks.ResetBoardView = rec("ResetBoardView");
    FoundationHooks.ResetJobOptions = rec("ResetJobOptions");
    FoundationHooks.ClearGroupPlacement = rec("ClearGroupPlacement");
    FoundationHooks.SaveAOTFile = rec("SaveAOTFile");
    FoundationHooks.ClearAOT = rec("ClearAOT");
    // The two hooks that take a QString log it after the name, so the test can check the exact
    // text ClearJob passes.
    FoundationHooks.SetAlignFileName = [this](const QString &name) { calls << "SetAlignFileName " + name; };
    FoundationHooks.ResetBuildInfo = rec("ResetBuildInfo");
    FoundationHooks.ResetPartSearch = rec("ResetPartSearch");
    FoundationHooks.ResetMainCounters = [this](const QString &text) { calls << "ResetMainCounters " + text; };
  }

  // Owns the module for the test; TW_Data only borrows its pointer.
  std::unique_ptr<TTW_Data> data;
  QStringList calls;
};

// Walks all eight combinations of the three flags and checks the exact call order. CountByLI is
// tied to enabled, so both counter texts get used; e.g. edited false, enabled true, loaded false
// expects no SaveRefDesMap, no SaveAOTFile and "ResetMainCounters LI Cnt = 0".
TEST_F(GlobalDataTest, ClearJobCallsHooksInOrder) {
  RecordHooks();
  // SetAlignFileName is expected to receive this path after ClearAOT.
  DefaultAOT = "/jobs/default.aot";
  for (const bool edited : {false, true})
    for (const bool enabled : {false, true})
      for (const bool loaded : {false, true}) {
        SCOPED_TRACE(QString("edited %1 enabled %2 loaded %3").arg(edited).arg(enabled).arg(loaded).toStdString());
        // Each combination starts from an empty log; otherwise the previous ClearJob's calls would
        // be compared too.
        calls.clear();
        RefDesMapEdited = edited;
        AOTEnabled = enabled;
        AOTLoaded = loaded;
        CountByLI = enabled;
        ClearJob();
        QStringList expected;
        // A map edit is saved before the map is reloaded, and only when it was edited.
        if (edited)
          expected << "SaveRefDesMap";
        expected << "ReloadRefDesMap" << "ResetBoardView" << "ResetJobOptions" << "ClearGroupPlacement";
        // Alignment switched off never writes the file.
        if (enabled && loaded)
          expected << "SaveAOTFile";
        expected << "ClearAOT" << "SetAlignFileName /jobs/default.aot" << "ResetBuildInfo" << "ResetPartSearch"
                 << (enabled ? "ResetMainCounters LI Cnt = 0" : "ResetMainCounters Part Cnt = 0");
        EXPECT_EQ(calls, expected);
      }
}

// With every hook empty from SetUp, ClearJob must skip them rather than call an empty
// std::function, which would throw bad_function_call, and it must also run with TW_Data null.
TEST_F(GlobalDataTest, ClearJobWithoutHooksSkipsThem) {
  RefDesMapEdited = AOTEnabled = AOTLoaded = true;
  EXPECT_NO_THROW(ClearJob());
  TW_Data = nullptr; // before the data module exists
  EXPECT_NO_THROW(ClearJob());
}

// Puts every part of job state into a non-default value, runs ClearJob, and checks that each is
// back to empty while a second group of globals keeps its value.
TEST_F(GlobalDataTest, ClearJobResetsTheJobAndKeepsTheRest) {
  // One posted BOM row with RefStr R1, which ClearJob must remove.
  TDataTable &bom = *TW_Data->BOMTable;
  bom.Append();
  bom.FieldByName("RefStr").SetAsString("R1");
  bom.Post();
  JobFileName = "/jobs/a.qzv";
  // InitLayerFiles readies the layers so the circles can be added; afterwards all six must be
  // empty with the empty extent.
  InitLayerFiles();
  AddSolidCircle(TopCopperLayer, 1, 1, 10);
  AddSolidCircle(BotSilkLayer, 1, 1, 10);
  TopMaskHoles = {TID_Rect{0, 1, 2, 3, 4}};
  BotMaskHoles = {TID_Rect{}};
  TopCompRef = {5, 6};
  TopCompRefSet = true;
  BotFid2 = {7, 8};
  BotFid2Set = true;
  BotBadMark = {1, 2};
  BotBadMarkSet = true;
  OutlineCount = 2;
  OutlineX[1] = 11;
  OutlineMinX = 3;
  OutlineMaxY = 4;
  XYRSColumnMap = IPLColumnMap = SelectedRefDes = "x";
  SelectedLevel = 3;
  LastClickedNode = SelectedNode = reinterpret_cast<TTreeNode *>(0x10);
  AutoZoom = AutoZoomToggled = CsvBatchMode = LIErrorsIgnored = AbsentPartsFound = JobLoading = true;
  AttachedFileTimes = {QDateTime::currentDateTime()};
  AttachedFileCopies = {"/x/notes.txt"};
  OriMarks = {TOriMark{1, 2, true}};
  TrayLabelList = {TTrayLabelRec{"A1", "P1"}};
  // Kept values.
  JobModified = true;
  BOMArray.assign(2, TBOM_Rec{});
  LineItems.assign(1, TLI_Rec{});
  HomeDir = "/home/t/";
  UpdateTick = true;
  IniPartNumberFormat = "NNN";

  ClearJob();

  EXPECT_EQ(bom.RecordCount(), 0);
  EXPECT_EQ(bom.IndexName(), "RefDesIndx");
  EXPECT_TRUE(JobFileName.isEmpty());
  for (const TID_DrawFileFormat *layer :
       {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer, &BotCopperLayer, &BotPasteLayer, &BotSilkLayer}) {
    EXPECT_EQ(layer->ShapeCount, 0);
    // 1000000 and -1000000 are the empty-extent values: any real point lowers the minimum and
    // raises the maximum.
    EXPECT_EQ(layer->XMin, 1000000);
    EXPECT_EQ(layer->XMax, -1000000);
  }
  EXPECT_TRUE(TopMaskHoles.empty());
  EXPECT_TRUE(BotMaskHoles.empty());
  // Each fixed point is paired with its Set flag; all eight must be (0, 0) and unset, including
  // those the test never set.
  for (const auto &[point, isSet] : {std::pair{TopCompRef, TopCompRefSet}, {BotCompRef, BotCompRefSet},
                                     {TopFid1, TopFid1Set}, {TopFid2, TopFid2Set}, {BotFid1, BotFid1Set},
                                     {BotFid2, BotFid2Set}, {TopBadMark, TopBadMarkSet},
                                     {BotBadMark, BotBadMarkSet}}) {
    EXPECT_EQ(point, (TPoint{0, 0}));
    EXPECT_FALSE(isSet);
  }
  EXPECT_EQ(OutlineCount, 0);
  EXPECT_EQ(OutlineX[1], 11); // points beyond the count are not read
  EXPECT_EQ(OutlineMinX, 1000000);
  EXPECT_EQ(OutlineMinY, 1000000);
  EXPECT_EQ(OutlineMaxX, -1000000);
  EXPECT_EQ(OutlineMaxY, -1000000);
  EXPECT_TRUE(XYRSColumnMap.isEmpty() && IPLColumnMap.isEmpty() && SelectedRefDes.isEmpty());
  EXPECT_EQ(SelectedLevel, 0);
  EXPECT_EQ(LastClickedNode, nullptr);
  EXPECT_EQ(SelectedNode, nullptr);
  EXPECT_FALSE(AutoZoom || AutoZoomToggled || CsvBatchMode || LIErrorsIgnored || AbsentPartsFound || JobLoading);
  EXPECT_TRUE(AttachedFileTimes.empty() && AttachedFileCopies.empty() && OriMarks.empty() &&
              TrayLabelList.empty());

  EXPECT_TRUE(JobModified);
  EXPECT_EQ(BOMArray.size(), 2u);
  EXPECT_EQ(LineItems.size(), 1u);
  EXPECT_EQ(HomeDir, "/home/t/");
  EXPECT_TRUE(UpdateTick);
  EXPECT_EQ(IniPartNumberFormat, "NNN");
  // TearDown does not reset these kept globals, so the test clears them itself to keep later tests
  // independent.
  BOMArray.clear();
  LineItems.clear();
  UpdateTick = false;
}

// 1500 shapes exceed the initial 1000 slots, so the layer must grow (the test asks only for more
// than 1600), and InitLayerFiles then empties it again.
TEST_F(GlobalDataTest, LayersTakeShapesAfterClearJob) {
  ClearJob();
  for (int i = 0; i < 1500; ++i)
    AddSolidRect(TopPasteLayer, i, i, -1, -1, 1, 1);
  EXPECT_EQ(TopPasteLayer.ShapeCount, 1500);
  EXPECT_GT(TopPasteLayer.AllocatedCount, 1600);
  InitLayerFiles();
  EXPECT_EQ(TopPasteLayer.ShapeCount, 0);
}

// The outline arrays are used from index 1; CalcOutlineExtent scans points 1..OutlineCount, and
// OffsetOutline moves those points and the extent by the same amount.
TEST_F(GlobalDataTest, OutlineExtent) {
  OutlineCount = 0;
  CalcOutlineExtent();
  EXPECT_EQ(OutlineMinX, 1000000);
  EXPECT_EQ(OutlineMaxY, -1000000);
  // An empty outline still moves its (empty) extent.
  OffsetOutline(10, -20);
  // Worked: 1000000 + 10 = 1000010, 1000000 - 20 = 999980, -1000000 + 10 = -999990, -1000000 - 20
  // = -1000020.
  EXPECT_EQ(OutlineMinX, 1000010);
  EXPECT_EQ(OutlineMinY, 999980);
  EXPECT_EQ(OutlineMaxX, -999990);
  EXPECT_EQ(OutlineMaxY, -1000020);

  OutlineCount = 3;
  OutlineX[1] = 5, OutlineY[1] = -7;
  OutlineX[2] = -2, OutlineY[2] = 9;
  OutlineX[3] = 4, OutlineY[3] = 0;
  OutlineX[4] = 1000, OutlineY[4] = 1000; // beyond the count
  // Points 1..3 give min (-2, -7) and max (5, 9); point 4 plays no part.
  CalcOutlineExtent();
  EXPECT_EQ(OutlineMinX, -2);
  EXPECT_EQ(OutlineMinY, -7);
  EXPECT_EQ(OutlineMaxX, 5);
  EXPECT_EQ(OutlineMaxY, 9);
  // Offset (100, 1): OutlineX[2] -2 becomes 98, OutlineY[1] -7 becomes -6, MaxX 5 becomes 105, and
  // point 4 stays at 1000.
  OffsetOutline(100, 1);
  EXPECT_EQ(OutlineX[2], 98);
  EXPECT_EQ(OutlineY[1], -6);
  EXPECT_EQ(OutlineX[4], 1000);
  EXPECT_EQ(OutlineMaxX, 105);

  // An overflow is an error and leaves everything as it was.
  OutlineX[3] = INT32_MAX - 1;
  // OutlineX[3] + 5 overflows int32, so EIntOverflow is thrown; OutlineX[1] and MaxX still read
  // 105, so no point or extent moved before the throw.
  EXPECT_THROW(OffsetOutline(5, 0), EIntOverflow);
  EXPECT_EQ(OutlineX[1], 105);
  EXPECT_EQ(OutlineMaxX, 105);

  // Indexes 0 and 101 throw ERangeError, so valid indexes run 1..100; an OutlineCount of 101 makes
  // CalcOutlineExtent reach index 101 and throw.
  EXPECT_THROW(OutlineX[0], ERangeError);
  EXPECT_THROW(OutlineX[101], ERangeError);
  OutlineCount = 101;
  EXPECT_THROW(CalcOutlineExtent(), ERangeError);
  // Reset so the bad count does not carry over into other tests.
  OutlineCount = 0;
}

// A binder empties the hooks it filled when it goes, but not a hook that a
// later binder has filled since.
TEST(HookBinder, EmptiesItsOwnHooksWhenDestroyed) {
  TFoundationHooks hooks;
  QString seen;
  {
    // This binder lives only in the block; its destruction at the closing brace must empty both
    // hooks it bound.
    THookBinder window;
    window.Bind(hooks.RefreshTree, [&seen] { seen = QStringLiteral("refresh"); });
    window.Bind(hooks.SetPackPdfDir, [&seen](const QString &folder) { seen = folder; });
    // CallHook calls the hook and passes any further arguments on to it.
    CallHook(hooks.RefreshTree);
    EXPECT_EQ(seen, QStringLiteral("refresh"));
    CallHook(hooks.SetPackPdfDir, QStringLiteral("pdfs"));
    EXPECT_EQ(seen, QStringLiteral("pdfs"));
  }
  EXPECT_FALSE(hooks.RefreshTree);
  EXPECT_FALSE(hooks.SetPackPdfDir);

  // Two binders bind the same hook; destroying the first must leave the second's lambda in place.
  auto first = std::make_unique<THookBinder>();
  first->Bind(hooks.RefreshTree, [&seen] { seen = QStringLiteral("first"); });
  THookBinder second;
  second.Bind(hooks.RefreshTree, [&seen] { seen = QStringLiteral("second"); });
  first.reset();
  ASSERT_TRUE(hooks.RefreshTree);
  hooks.RefreshTree();
  EXPECT_EQ(seen, QStringLiteral("second"));

  // A hook set by hand is not the binder's to empty.
  hooks.ResetBoardView = [] {};
  {
    // Dropping this binder empties RefreshTree but not ResetBoardView, which was set without a
    // binder.
    THookBinder other;
    other.Bind(hooks.RefreshTree, [] {});
  }
  EXPECT_TRUE(hooks.ResetBoardView);
  EXPECT_FALSE(hooks.RefreshTree);
}

// The scl_ values rise from White to Red, with Red equal to 5, so colours can be compared with <
// and used as ints.
TEST(StatusColor, OrderedBySeverity) {
  EXPECT_LT(scl_White, scl_Grey);
  EXPECT_LT(scl_Grey, scl_Green);
  EXPECT_LT(scl_Green, scl_Yellow);
  EXPECT_LT(scl_Yellow, scl_Blue);
  EXPECT_LT(scl_Blue, scl_Red);
  EXPECT_EQ(int(scl_Red), 5);
}

} // namespace
