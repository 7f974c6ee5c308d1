/*
 * Defines the job's global variables with their start values, and the routines that reset or move
 * them. ClearJob empties the job in fourteen fixed steps, calling later subsystems through
 * FoundationHooks where the job state lives in their windows, and leaves the six layers emptied
 * but ready to be read into again. ResetFoundationState instead puts the globals back to the
 * values given here, settings and server account included. The outline routines read only the
 * first OutlineCount points through an array indexed from 1, and OffsetOutline writes its results
 * back only after every addition has succeeded.
 */
#include "GlobalData.h"

#include "Checked.h"
#include "JobState.h"
#include "PrintOptions.h"
#include "TW_Data.h"
#include "RunScratch.h"
#include "WorkingFiles.h"

// Empty until later subsystems fill its entries; CallHook skips any that stay empty, so ClearJob
// still runs with no subsystem bound.
TFoundationHooks FoundationHooks;

QString HomeDir;
QString CurrentUserName;
TIniFile *SettingsIni = nullptr;
QString JobFileName;
QString PCBDecalPath;
int32_t BoardImageWidth = 0, BoardImageHeight = 0;
bool RefDesMapEdited = false;
QString IPL_FileName, XYRS_FileName, ONL_FileName, MRP_FileName;
QDateTime MRPDataDate, DecalDataDate;
bool JobModified = false;

int32_t OutlineCount = 0;
TOutlineArray OutlineX, OutlineY;
int32_t OutlineMinX = 0, OutlineMinY = 0;
int32_t OutlineMaxX = 0, OutlineMaxY = 0;

TID_DrawFileFormat TopCopperLayer, TopPasteLayer, TopSilkLayer;
TID_DrawFileFormat BotCopperLayer, BotPasteLayer, BotSilkLayer;

TPoint TopCompRef, BotCompRef;
bool TopCompRefSet = false, BotCompRefSet = false;
TPoint TopFid1, TopFid2, BotFid1, BotFid2;
bool TopFid1Set = false, TopFid2Set = false, BotFid1Set = false, BotFid2Set = false;
TPoint TopBadMark, BotBadMark;
bool TopBadMarkSet = false, BotBadMarkSet = false;

QString DefaultAOT;
bool AOTLoaded = false;
QString AOTFileName;
bool AOTMissingShown = false, AOTModified = false;
bool AutoAOT = false, AOTEnabled = false;

int32_t StartUpCount = 0;
double KitLableYOffset = 0;
bool ShowPDFDialog = false;

TTreeNode *LastClickedNode = nullptr, *SelectedNode = nullptr;
QString SelectedRefDes;
int32_t SelectedLevel = 0;
QString IPLColumnMap, XYRSColumnMap;
bool AutoZoom = false, AutoZoomToggled = false;
bool FreshInstall = false;
bool CsvBatchMode = false;
QString DefaultPrinter;
bool LIErrorsIgnored = false;
bool IgnoreAbsentParts = false;
bool AbsentPartsFound = false;
bool AutoAsmView = false, AutoAsmNotes = false;
std::vector<QDateTime> AttachedFileTimes;
std::vector<QString> AttachedFileCopies;
std::vector<std::optional<QByteArray>> AttachedFileKeptTexts;
std::vector<TOriMark> OriMarks;
bool JobLoading = false;
TBOM_Array BOMArray;
TLI_Array LineItems;
TMaskHoleArray TopMaskHoles, BotMaskHoles;
QDateTime LastSaveTime;
bool AdvDesignMode = false, CountByLI = false;
bool UpdateTick = false;
TTrayLabelArray TrayLabelList;
QString IniPartNumberFormat;
QString PendingSelectPN;
QString FTPServer, FTPUser, FTPPassword;
bool FTPLogging = false;
QString UpdateInfoURL;
bool NoSiblingNotify = false;
bool IndexersRebuilt = false, ForceResync = false;
bool UpdateRunning = false;

// Turns the 1-based index into an array slot: index 1 gives slot 0 and index 100 gives slot 99,
// while 0 or 101 throws ERangeError before any element is read or written.
size_t TOutlineArray::Slot(int index) {
  if (index < 1 || index > OutlineMaxPoints)
    throw ERangeError("Range check error");
  return size_t(index - 1);
}

namespace {

// Resets a point and its flag together so that a point is never marked set while holding the
// cleared value.
void ResetPoint(TPoint &point, bool &isSet) {
  point = TPoint{0, 0};
  isSet = false;
}

// Checks the count before a loop uses it as its bound, so a count of 101 fails at once instead of
// partway through a loop when it reaches index 101.
int32_t CheckedOutlineCount() {
  if (OutlineCount < 0 || OutlineCount > OutlineMaxPoints)
    throw ERangeError("Range check error");
  return OutlineCount;
}

} // namespace

void InitLayerFiles() {
  InitDrawFile(TopPasteLayer);
  InitDrawFile(TopSilkLayer);
  InitDrawFile(TopCopperLayer);
  InitDrawFile(BotPasteLayer);
  InitDrawFile(BotSilkLayer);
  InitDrawFile(BotCopperLayer);
}

void CalcOutlineExtent() {
  // The extent starts empty and is then grown by each point, so a count of 0 leaves min at 1000000
  // and max at -1000000. A bad count throws after this reset, leaving the extent empty.
  OutlineMinX = OutlineMinY = ID_EmptyMin;
  OutlineMaxX = OutlineMaxY = ID_EmptyMax;
  const int32_t count = CheckedOutlineCount();
  for (int i = 1; i <= count; ++i) {
    GrowMin(OutlineX[i], OutlineY[i], OutlineMinX, OutlineMinY);
    GrowMax(OutlineX[i], OutlineY[i], OutlineMaxX, OutlineMaxY);
  }
}

void OffsetOutline(int32_t dx, int32_t dy) {
  // Work on copies so that an overflow leaves the outline whole.
  TOutlineArray x = OutlineX, y = OutlineY;
  // The count is checked before any point is moved, so a bad count throws with the outline
  // untouched.
  const int32_t count = CheckedOutlineCount();
  for (int i = 1; i <= count; ++i) {
    x[i] = CheckedAdd(x[i], dx);
    y[i] = CheckedAdd(y[i], dy);
  }
  // The extent is shifted by the same offset rather than recalculated. For example, with dx = 10 a
  // minimum of 5 becomes 15, matching the shifted points. These additions are checked too, and
  // only after all of them succeed are the six globals assigned.
  const int32_t minX = CheckedAdd(OutlineMinX, dx), maxX = CheckedAdd(OutlineMaxX, dx);
  const int32_t minY = CheckedAdd(OutlineMinY, dy), maxY = CheckedAdd(OutlineMaxY, dy);
  OutlineX = x;
  OutlineY = y;
  OutlineMinX = minX;
  OutlineMaxX = maxX;
  OutlineMinY = minY;
  OutlineMaxY = maxY;
}

void ClearJob() {
  // 1. The reference-designator map.
  if (RefDesMapEdited)
    CallHook(FoundationHooks.SaveRefDesMap);
  // Runs whether or not a save happened; the hook's contract is to clear RefDesMapEdited.
  CallHook(FoundationHooks.ReloadRefDesMap);

  // 2. File name and parts.
  JobFileName.clear();
  // The table is emptied only when the data module exists and the table is open.
  if (TW_Data && TW_Data->BOMTable->Active())
    TW_Data->BOMTable->EmptyTable();

  // 3. Layers and mask holes.
  InitLayerFiles();
  TopMaskHoles.clear();
  BotMaskHoles.clear();

  // 4. Assembly view modes, placement sequence, carried part.
  CallHook(FoundationHooks.ResetBoardView);

  // 5. Reference points and outline.
  ResetPoint(TopCompRef, TopCompRefSet);
  ResetPoint(BotCompRef, BotCompRefSet);
  ResetPoint(TopFid1, TopFid1Set);
  ResetPoint(TopFid2, TopFid2Set);
  ResetPoint(BotFid1, BotFid1Set);
  ResetPoint(BotFid2, BotFid2Set);
  ResetPoint(TopBadMark, TopBadMarkSet);
  ResetPoint(BotBadMark, BotBadMarkSet);
  OutlineCount = 0;
  OutlineMinX = OutlineMinY = ID_EmptyMin;
  OutlineMaxX = OutlineMaxY = ID_EmptyMax;

  // 6. Job options and the assembly view's group move.
  CallHook(FoundationHooks.ResetJobOptions);
  CallHook(FoundationHooks.ClearGroupPlacement);

  // 7. Alignment file: saved only while alignment is on.
  if (AOTEnabled && AOTLoaded)
    CallHook(FoundationHooks.SaveAOTFile);
  // After the clear, the alignment file name falls back to DefaultAOT, which ClearJob keeps.
  CallHook(FoundationHooks.ClearAOT);
  CallHook(FoundationHooks.SetAlignFileName, DefaultAOT);

  // 8. Empty the layers, top copper first. They get their initial room back
  // at once, so a layer read after this never lands in a drawing without
  // slots.
  for (TID_DrawFileFormat *layer : {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer, &BotCopperLayer,
                                    &BotPasteLayer, &BotSilkLayer}) {
    ClearDrawFile(*layer);
    InitDrawFile(*layer);
  }

  // 9. Build information window.
  CallHook(FoundationHooks.ResetBuildInfo);

  // 10. Selection, column maps and flags of the job.
  XYRSColumnMap.clear();
  IPLColumnMap.clear();
  LastClickedNode = nullptr;
  SelectedNode = nullptr;
  SelectedRefDes.clear();
  SelectedLevel = 0;
  AutoZoomToggled = false;
  AutoZoom = false;
  CsvBatchMode = false;
  LIErrorsIgnored = false;
  AbsentPartsFound = false;

  // 11. Part search window.
  CallHook(FoundationHooks.ResetPartSearch);

  // 12. Attached file times, orientation marks.
  AttachedFileTimes.clear();
  AttachedFileCopies.clear();
  AttachedFileKeptTexts.clear();
  OriMarks.clear();
  JobLoading = false;

  // 13. Main window counters.
  CallHook(FoundationHooks.ResetMainCounters,
           CountByLI ? QStringLiteral("LI Cnt = 0") : QStringLiteral("Part Cnt = 0"));

  // 14. Tray cells.
  TrayLabelList.clear();
}

// Unlike ClearJob, it calls no hooks and leaves FoundationHooks filled. It also clears values
// ClearJob keeps: settings, file names, the alignment switches and the server account.
void ResetFoundationState() {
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
  // Zero, as in the definitions above, not the empty-extent values ClearJob uses.
  OutlineMinX = OutlineMinY = OutlineMaxX = OutlineMaxY = 0;
  // Each layer is replaced by a default-constructed one without InitDrawFile, so a layer has no
  // initial room until InitLayerFiles or ClearJob runs.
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
  AttachedFileCopies.clear();
  AttachedFileKeptTexts.clear();
  // The folder that holds attached-file texts is cleared with the attached-file lists, so no entry
  // refers to a folder that is gone.
  AttachedTextFolder.clear();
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
  // Print options, working files and the run's scratch folder go as well, so the next case starts
  // with none of them.
  PrintParts = TPrintParts();
  ForgetWorkingFiles();
  RemoveRunScratchFolder(false);
}
