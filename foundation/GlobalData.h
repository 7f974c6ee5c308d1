#pragma once
// The job the user works on: record types shared by every subsystem, the
// job's global variables, the board outline and the six Gerber layer
// drawings, and ClearJob. The job's memory tables live in TW_Data.h.
//
// Everything here is used on the user-interface thread only.

#include "ID_Draw.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTreeWidgetItem;
class TIniFile;

// A node of the main tree; owned by the tree, valid until its next rebuild.
using TTreeNode = QTreeWidgetItem;

// Status colour of a part or line item, ordered by severity.
enum TStatusColor : uint8_t { scl_White, scl_Grey, scl_Green, scl_Yellow, scl_Blue, scl_Red };

// One placed part.
struct TBOM_Rec {
  QString PartNum;
  QString RefType;
  QString RefStr;
  QString BOM_Value;
  QString Package;  // "UNASSIGNED" when none
  QString PCBDecal; // "UNASSIGNED" when none
  QString Desc;
  QString Side; // "T" or "B"
  bool Stuffed = false;
  bool SMT_Part = false;
  int32_t Status = 0;
  QString PartType;
  TColor Color = 0;
  TStatusColor ColorStatus = scl_White;
  bool InPCB = false;
  bool InBOM = false;
  QString Placed;
  int32_t XLocation = 0; // mils
  int32_t YLocation = 0;
  int32_t Rotation = 0; // whole degrees
  int32_t TreeHandle = 0; // its node in the main tree (NodePntr); 0 = none
  TID_Rect PartRect;
  QString PinStr;
  QString OutLineStr;
};
using TBOM_Array = std::vector<TBOM_Rec>;

// One line item: the parts that share a part number.
struct TLI_Rec {
  int32_t ItemCount = 0;
  std::vector<int32_t> ItemIndex; // indexes into BOMArray
  QString RefList;
  TColor Color = 0;
  TStatusColor ColorStatus = scl_White;
  QString DisplayStr;
  QString LIType;
};
using TLI_Array = std::vector<TLI_Rec>;

struct TOriMark {
  int32_t X = 0; // mils
  int32_t Y = 0;
  bool Top = false;
};

using TMaskHoleArray = std::vector<TID_Rect>;

struct TTrayLabelRec {
  QString CellCode;
  QString PartNum;
};
using TTrayLabelArray = std::vector<TTrayLabelRec>;

// Board outline points, indexed 1 to OutlineMaxPoints; any other index is a
// range error.
constexpr int OutlineMaxPoints = 100;
class TOutlineArray {
public:
  int32_t &operator[](int index) { return values_[Slot(index)]; }
  int32_t operator[](int index) const { return values_[Slot(index)]; }

private:
  static size_t Slot(int index);
  std::array<int32_t, OutlineMaxPoints> values_{};
};

// Calls a hook of a later subsystem when it is set; an empty one does nothing.
template <class F, class... Args> void CallHook(const F &hook, Args &&...args) {
  if (hook)
    hook(std::forward<Args>(args)...);
}

// Fills hooks for the life of the window that owns the commands behind
// them. The destructor empties every hook the binder filled, unless a later
// window has filled it since, so no hook keeps pointing at a destroyed
// window. A window holds one as a member and fills its hooks through it.
class THookBinder {
public:
  THookBinder() = default;
  ~THookBinder() { UnbindAll(); }
  THookBinder(const THookBinder &) = delete;
  THookBinder &operator=(const THookBinder &) = delete;

  template <class R, class... A, class F> void Bind(std::function<R(A...)> &hook, F &&fill) {
    hook = TBound<R, A...>{this, std::function<R(A...)>(std::forward<F>(fill))};
    std::function<R(A...)> *slot = &hook;
    unbind_.push_back([this, slot] {
      const auto *bound = slot->template target<TBound<R, A...>>();
      if (bound && bound->Owner == this)
        *slot = nullptr;
    });
  }

  // Empties the hooks this binder still fills.
  void UnbindAll() {
    for (const auto &unbind : unbind_)
      unbind();
    unbind_.clear();
  }

private:
  // A filling that knows its binder, so the binder empties only its own.
  template <class R, class... A> struct TBound {
    const THookBinder *Owner;
    std::function<R(A...)> Fill;
    R operator()(A... args) const { return Fill(std::forward<A>(args)...); }
  };
  std::vector<std::function<void()>> unbind_;
};

// Calls from the foundation into later subsystems, filled by them at
// start-up; an empty entry is skipped. The first group serves ClearJob.
struct TFoundationHooks {
  std::function<void()> SaveRefDesMap;   // only while RefDesMapEdited is set
  std::function<void()> ReloadRefDesMap; // clears RefDesMapEdited
  std::function<void()> ResetBoardView;
  // Job options window: offsets, layer file names, RS-274-D mode and
  // clockwise switches from the system options, job name, import stamps.
  std::function<void()> ResetJobOptions;
  std::function<void()> ClearGroupPlacement; // the assembly view's "Grp Move"
  std::function<void()> SaveAOTFile;         // only while AOTEnabled and AOTLoaded
  std::function<void()> ClearAOT;
  std::function<void(const QString &fileName)> SetAlignFileName; // job options
  std::function<void()> ResetBuildInfo;
  std::function<void()> ResetPartSearch;
  // Main window counters and completion bar; the text is the total counter.
  std::function<void(const QString &totalCounterText)> ResetMainCounters;

  // Settings windows: rebuild the main tree, repaint the assembly view, and
  // give the package PDF window its folder.
  std::function<void()> RefreshTree;
  std::function<void()> RefreshBoardView;
  std::function<void(const QString &folder)> SetPackPdfDir;
};
extern TFoundationHooks FoundationHooks;

// ---- Job globals ----------------------------------------------------------
// Comments give the value after ClearJob; "kept" means ClearJob leaves it.

extern QString HomeDir;         // base folder with a trailing separator; kept
extern QString CurrentUserName; // kept
extern TIniFile *SettingsIni;   // only while the settings are read or written; kept
extern QString JobFileName;     // empty
extern QString PCBDecalPath;    // kept
extern int32_t BoardImageWidth, BoardImageHeight; // kept
extern bool RefDesMapEdited;    // saved and cleared through the map reload
extern QString IPL_FileName, XYRS_FileName, ONL_FileName, MRP_FileName; // kept
extern QDateTime MRPDataDate, DecalDataDate;                            // kept
extern bool JobModified; // kept: the caller decides

extern int32_t OutlineCount;              // 0
extern TOutlineArray OutlineX, OutlineY;  // kept (not read beyond the count)
extern int32_t OutlineMinX, OutlineMinY;  // 1000000
extern int32_t OutlineMaxX, OutlineMaxY;  // -1000000

extern TID_DrawFileFormat TopCopperLayer, TopPasteLayer, TopSilkLayer; // emptied
extern TID_DrawFileFormat BotCopperLayer, BotPasteLayer, BotSilkLayer; // emptied

// Reference points (mils): (0, 0) and not set.
extern TPoint TopCompRef, BotCompRef;
extern bool TopCompRefSet, BotCompRefSet;
extern TPoint TopFid1, TopFid2, BotFid1, BotFid2;
extern bool TopFid1Set, TopFid2Set, BotFid1Set, BotFid2Set;
extern TPoint TopBadMark, BotBadMark;
extern bool TopBadMarkSet, BotBadMarkSet;

extern QString DefaultAOT; // kept
// As ClearAOT leaves them.
extern bool AOTLoaded;
extern QString AOTFileName;
extern bool AOTMissingShown, AOTModified;
extern bool AutoAOT, AOTEnabled; // kept

extern int32_t StartUpCount;   // kept
extern double KitLableYOffset; // kept
extern bool ShowPDFDialog;     // kept

extern TTreeNode *LastClickedNode, *SelectedNode; // none
extern QString SelectedRefDes;                   // empty
extern int32_t SelectedLevel;                    // 0
extern QString IPLColumnMap, XYRSColumnMap;      // empty
extern bool AutoZoom, AutoZoomToggled;           // false
extern bool FreshInstall;                        // kept
extern bool CsvBatchMode;                        // false
extern QString DefaultPrinter;                   // kept
extern bool LIErrorsIgnored;                     // false
extern bool IgnoreAbsentParts;                   // kept
extern bool AbsentPartsFound;                    // false
extern bool AutoAsmView, AutoAsmNotes;           // kept
extern std::vector<QDateTime> AttachedFileTimes; // empty
// The working copy each attached file was decoded into, by entry ("" while
// none is out): a copy is only ever taken back into the entry it came from.
extern std::vector<QString> AttachedFileCopies; // empty
// The Base64 text of an attached file whose AttFile_<n>.txt could not be
// written as the job was read (no scratch folder to be had), by entry; a slot
// without a value means the text is in its file.
extern std::vector<std::optional<QByteArray>> AttachedFileKeptTexts; // empty
extern std::vector<TOriMark> OriMarks;           // empty
extern bool JobLoading;                          // false
extern TBOM_Array BOMArray;                      // kept (rebuilt by the model)
extern TLI_Array LineItems;                      // kept (rebuilt by the model)
extern TMaskHoleArray TopMaskHoles, BotMaskHoles; // empty
extern QDateTime LastSaveTime;                   // kept
extern bool AdvDesignMode, CountByLI;            // kept
extern bool UpdateTick;                          // kept; raised by TW_Data's timer
extern TTrayLabelArray TrayLabelList;            // empty
extern QString IniPartNumberFormat;              // kept
extern QString PendingSelectPN;                  // kept
extern QString FTPServer, FTPUser, FTPPassword;  // kept; the package-data server and its account
extern bool FTPLogging;                          // kept
extern QString UpdateInfoURL;                    // kept
extern bool NoSiblingNotify;                     // kept
extern bool IndexersRebuilt, ForceResync;        // kept
extern bool UpdateRunning;                       // kept

// ---- Routines -------------------------------------------------------------

// Empties the job, in the program's fixed order; JobModified is untouched.
void ClearJob();
// Every value above back to what the program starts with, settings and
// server names included (tests between cases; ClearJob empties the job's).
void ResetFoundationState();
// InitDrawFile on the six layers: top paste, silk, copper, then bottom.
void InitLayerFiles();
// Extent of the first OutlineCount points (1000000 / -1000000 when none).
void CalcOutlineExtent();
// Moves every outline point and the extent; an overflow raises EIntOverflow
// and leaves the outline as it was.
void OffsetOutline(int32_t dx, int32_t dy);
