#pragma once
// What a job holds in the foundation's job state, named once: the globals of
// GlobalData.h that ClearJob empties, the rows of the job's memory tables,
// the alignment state, the job options, the plug-ins they name, the
// part-type map a job brings and the folder of its attachments' texts. (An edited part-type map is the
// user's setting, not the job's: ClearJob writes it to its file.) A command that makes another job sets the shown job
// aside in one of these (SwapJobState), reads the new job, and swaps the
// shown one back when the read fails: the window never keeps a mix of two
// jobs. The main window adds its own pieces (TShownJob, MainScrn.h).

#include "GlobalData.h"
#include "OptionData.h"

#include <QString>
#include <QStringList>

#include <memory>

// The subfolder of the run's scratch folder that holds the attachments'
// texts of the shown job ("" for the folder itself): a job read aside has
// a folder of its own.
extern QString AttachedTextFolder;
// The name of attachment n's text file in that folder.
QString AttachedTextFileName(size_t n);

// The rows of the job's memory tables (parts, local decals, alignments, the
// user decal map), kept aside in tables of their own in the job database.
class THeldJobTables {
public:
  THeldJobTables();
  ~THeldJobTables();
  THeldJobTables(const THeldJobTables &) = delete;
  THeldJobTables &operator=(const THeldJobTables &) = delete;
  // Exchanges the rows of the live tables with the rows held here.
  void SwapWithLive();

private:
  QString prefix_; // names of the held tables: prefix + the table's name
  bool made_ = false;
};

struct TJobState {
  TJobState();
  ~TJobState();
  TJobState(const TJobState &) = delete;
  TJobState &operator=(const TJobState &) = delete;

  QString JobFileName;
  bool JobModified = false;
  int32_t OutlineCount = 0;
  TOutlineArray OutlineX, OutlineY;
  int32_t OutlineMinX = ID_EmptyMin, OutlineMinY = ID_EmptyMin;
  int32_t OutlineMaxX = ID_EmptyMax, OutlineMaxY = ID_EmptyMax;
  TID_DrawFileFormat TopCopperLayer, TopPasteLayer, TopSilkLayer;
  TID_DrawFileFormat BotCopperLayer, BotPasteLayer, BotSilkLayer;
  TPoint TopCompRef{}, BotCompRef{}, TopFid1{}, TopFid2{}, BotFid1{}, BotFid2{};
  TPoint TopBadMark{}, BotBadMark{};
  bool TopCompRefSet = false, BotCompRefSet = false, TopFid1Set = false, TopFid2Set = false;
  bool BotFid1Set = false, BotFid2Set = false, TopBadMarkSet = false, BotBadMarkSet = false;
  bool AOTLoaded = false;
  QString AOTFileName;
  bool AOTMissingShown = false, AOTModified = false;
  TTreeNode *LastClickedNode = nullptr, *SelectedNode = nullptr;
  QString SelectedRefDes;
  int32_t SelectedLevel = 0;
  QString IPLColumnMap, XYRSColumnMap;
  bool AutoZoom = false, AutoZoomToggled = false;
  bool LIErrorsIgnored = false, AbsentPartsFound = false;
  std::vector<QDateTime> AttachedFileTimes;
  std::vector<QString> AttachedFileCopies;
  std::vector<std::optional<QByteArray>> AttachedFileKeptTexts;
  // The scratch subfolder of the attachments' texts (AttachedTextFolder).
  QString AttachedTextFolder;
  std::vector<TOriMark> OriMarks;
  TBOM_Array BOMArray;
  TLI_Array LineItems;
  TMaskHoleArray TopMaskHoles, BotMaskHoles;
  TTrayLabelArray TrayLabelList;
  TJobOptions JobOptions;
  TRefDesMapRows RefDesMap;
  // The plug-ins in use: settings, but a job's options name its own.
  QString IPL_FileName, XYRS_FileName, ONL_FileName;
  THeldJobTables Tables;
};

// Exchanges every piece of the shown job with the one held in `other`, in
// one step; the windows bound to the job options and the part-type map are
// told. A TJobState made anew holds an empty job with a folder of its own
// for its attachments' texts, and the options, plug-ins and part-type map
// in use (a job read into it starts from them).
void SwapJobState(TJobState &other);

// Removes the attachments' texts a job held aside kept in its folder, by
// their exact names, and the folder: the job was given up.
void DropHeldAttachmentTexts(const TJobState &held);
