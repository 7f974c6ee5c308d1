// Every test of a program that uses the foundation starts from a clean
// settings registry and the job state the program starts with, whatever
// order the tests run in (ctest runs one at a time, a whole program may run
// shuffled).
#include "GlobalData.h"
#include "GuardedApplication.h"
#include "Messages.h"
#include "PrintOptions.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace {

void ResetJobState() {
  HomeDir.clear();
  CurrentUserName.clear();
  SettingsIni = nullptr;
  JobFileName.clear();
  PCBDecalPath.clear();
  BoardImageWidth = BoardImageHeight = 0;
  RefDesMapEdited = false;
  IPL_FileName.clear();
  XYRS_FileName.clear();
  ONL_FileName.clear();
  MRP_FileName.clear();
  MRPDataDate = DecalDataDate = QDateTime();
  JobModified = false;
  OutlineCount = 0;
  OutlineX = OutlineY = TOutlineArray();
  OutlineMinX = OutlineMinY = OutlineMaxX = OutlineMaxY = 0;
  for (TID_DrawFileFormat *layer : {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer,
                                    &BotCopperLayer, &BotPasteLayer, &BotSilkLayer})
    *layer = TID_DrawFileFormat();
  TopCompRef = BotCompRef = TopFid1 = TopFid2 = BotFid1 = BotFid2 = TPoint{};
  TopBadMark = BotBadMark = TPoint{};
  TopCompRefSet = BotCompRefSet = TopFid1Set = TopFid2Set = BotFid1Set = BotFid2Set = false;
  TopBadMarkSet = BotBadMarkSet = false;
  DefaultAOT.clear();
  AOTLoaded = AOTMissingShown = AOTModified = AutoAOT = AOTEnabled = false;
  AOTFileName.clear();
  StartUpCount = 0;
  KitLableYOffset = 0;
  ShowPDFDialog = false;
  LastClickedNode = SelectedNode = nullptr;
  SelectedRefDes.clear();
  SelectedLevel = 0;
  IPLColumnMap.clear();
  XYRSColumnMap.clear();
  AutoZoom = AutoZoomToggled = FreshInstall = CsvBatchMode = false;
  DefaultPrinter.clear();
  LIErrorsIgnored = IgnoreAbsentParts = AbsentPartsFound = false;
  AutoAsmView = AutoAsmNotes = false;
  AttachedFileTimes.clear();
  OriMarks.clear();
  JobLoading = false;
  BOMArray = TBOM_Array();
  LineItems = TLI_Array();
  TopMaskHoles = BotMaskHoles = TMaskHoleArray();
  LastSaveTime = QDateTime();
  AdvDesignMode = CountByLI = UpdateTick = false;
  TrayLabelList.clear();
  IniPartNumberFormat.clear();
  PendingSelectPN.clear();
  FTPServer.clear();
  FTPUser.clear();
  FTPPassword.clear();
  FTPLogging = false;
  UpdateInfoURL.clear();
  NoSiblingNotify = IndexersRebuilt = ForceResync = UpdateRunning = false;
  PrintParts = TPrintParts();
}

class TFreshState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    ResetSettingTargets();
    ResetJobState();
  }
};

const bool registered = [] {
  // Errors caught by the application object go to the message routine, as
  // in the program, so tests can record them.
  TGuardedApplication::SetErrorReporter(&ShowException);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshState);
  return true;
}();

} // namespace
