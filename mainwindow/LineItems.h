#pragma once
// The job's line-item model, without widgets: the part array and the line
// items built from the bill-of-materials table, status colours, node texts,
// the line-item error check, and the write-back of the line-item editor.
// The main window's tree and editor (MainScrnTree.cpp, MainScrnEdit.cpp)
// sit on top of this.

#include "GlobalData.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataTable;

class QLineEdit;

// Windows colour values (0x00BBGGRR).
constexpr TColor clStatusWhite = 0xFFFFFF;
constexpr TColor clStatusGrey = 0xC0C0C0;
constexpr TColor clStatusGreen = 0x00FF00;
constexpr TColor clStatusYellow = 0x00FFFF;
constexpr TColor clStatusRed = 0x0000FF;
constexpr TColor clStatusSkyBlue = 0xF0CAA6;

// Mirrors the editor's design-mode buttons: true for "PCB", false for "PnP".
extern bool PCBDesignMode;

// The editor's counters as the last line-item build left them.
struct TLineItemCounts {
  int32_t Good = 0;     // GreenCnt
  int32_t Red = 0;      // RedCnt
  int32_t Complete = 0; // CompleteBar, 0..100
  QString Total;        // TotalCnt
};
extern TLineItemCounts LineItemCounts;

// Calls from the tree and the editor into windows of other subsystems (the
// assembly view, part search, build information, package picker, part
// lookup, tray labels, file commands), filled by them at start-up. An empty
// entry is skipped; an empty query answers false or "".
struct TMainTreeHooks {
  std::function<void(TTreeNode *node)> ShowTreeNodeInView; // nullptr clears the highlight
  std::function<void()> RedrawBoardParts;
  std::function<void()> RefreshBoardView;
  std::function<void()> ComputeBoardExtents;
  std::function<void()> ClearPreviewPackage;
  std::function<void(const QString &name)> SetPreviewPackage; // "" turns the preview off
  std::function<void(int dx, int dy, int dRot)> NudgePreviewPackage;
  std::function<void(const QString &refDesList)> SetPreviewRefDes;
  std::function<bool()> BoardViewVisible;
  std::function<void(bool on)> ShowAutoZoom; // the view's "AZoom" label

  std::function<void()> ClearSearchNodes;   // part search results
  std::function<bool()> IgnoreStatusErrors; // its "Ignore Status Errors" box
  std::function<bool()> PartSearchVisible;
  std::function<void()> ShowPartSearch; // show and focus
  std::function<void()> RefreshSearch;
  std::function<void()> ClearRefDesSrch;

  std::function<bool()> BuildInfoVisible;
  std::function<void()> CalcBuildInfo;

  std::function<void(const QString &text)> SetPickDesc; // package picker search text
  std::function<void(QLineEdit *edit)> SetPackTargetEdit;
  std::function<void()> ShowPackagePicker; // hide and show, so it comes to the front
  std::function<void(const QString &description)> ShowPartLookup;

  // Tray cell of a part number ("" when the tray labels have none).
  std::function<QString(const QString &partNum)> FindTrayLabel;

  std::function<void()> ExplorerCommand;
  std::function<void()> FileSave;
};
extern TMainTreeHooks MainTreeHooks;

// While alive, lookups in the parts-database copy and the package library
// are remembered: one rebuild asks each part number and package once.
class TLineItemLookups {
public:
  TLineItemLookups();
  ~TLineItemLookups();
  TLineItemLookups(const TLineItemLookups &) = delete;
  TLineItemLookups &operator=(const TLineItemLookups &) = delete;

private:
  struct TCache;
  std::unique_ptr<TCache> cache_;
};

// Status of a colour; colours other than the five status colours are white.
TStatusColor StatusOfColor(TColor color);

// Colour of a part in the PCB and in the PnP design mode.
TColor PartStatusColor(const QString &Decal, bool InPCB, bool InBOM, bool Stuffed,
                       const QString &PartNum);
TColor PnPStatusColor(const QString &Package, bool Stuffed, const QString &Placed,
                      const QString &PartNum);

// A package's box (mils about its origin) and its pin and outline drawings,
// as a part's cache takes them.
struct TDecalExtent {
  int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  QString Pins, Outline;
};

// The box a part's drawing covers, in the coordinates of its side: the
// package box turned by the rotation about the part at (x, y), and on a side
// other than the top mirrored in X about it, as the view draws such a part.
TID_Rect PartBoxOf(int64_t x, int64_t y, int64_t rotation, bool top, const TDecalExtent &decal);
// The part's cache fields from its package: PinStr and OutLineStr, and
// PartRect, the box of its drawing (PartBoxOf). Without a package (nullptr)
// the drawings are empty and the rectangle is the 500 by 500 mil square
// about the part.
void SetPartCache(TBOM_Rec &part, const TDecalExtent *decal);

// The parts of BOMTable into Parts in the order of the index; answers the count.
int32_t BuildBomArray(TBOM_Array &Parts, const QString &IndexName);

// BOMArray, LineItems and LineItemCounts from BOMTable. Mode 0 for the tree,
// 1 in designator order, 2 in part-number order. NodePntr is emptied unless
// keepNodes is set (the tree rewrites it at once).
void BuildLineItemModel(uint8_t Mode, bool keepNodes = false);

// Caches the geometry of every package of the job that the package library
// holds into LocalDecals.
void LoadLocalDecals();

// Texts of line-item and part nodes. The value column is valueWidth wide.
QString LineItemNodeText(int32_t lineItem, int valueWidth = 12);
QString PartNodeText(int32_t part, int valueWidth = 12);
// The value column's width for the parts of the job: 12, or the longest
// value, so that no value is cut and the columns after it stay in line.
int NodeValueWidth();

// Moves BOMTable to the row of this designator.
bool LocateRefStr(const QString &RefDes);
// Moves the parts table to the row of the designator: the row written so,
// else one that differs only in the letter case of a to z (a job stores
// designators upper-cased, a netlist keeps "Rh1" as it is written).
bool LocateRefDes(TDataTable &table, const QString &refDes);

// First designator of a blank-separated list.
QString FirstRefDes(const QString &refList);

// The differences between the parts of each line item of the last build, as
// the table holds them now, as lines for the errors window; sets
// AbsentPartsFound. Answers the number of inconsistent parts.
int32_t FindLineItemErrors(QStringList &lines);

// Placement code for a row that is written back by hand or by machine.
QString PlacedCodeFor(const QString &before, bool hand);

// The package picker's search text for the editor's fields; with forF4 the
// package loses a leading "$" and the decal goes before the description.
QString PickDescFor(const QString &package, const QString &decal, const QString &description,
                    bool forF4);

// What the line-item editor holds, as the write-back takes and leaves it.
struct TLineItemEdit {
  QString RefList; // Memo1
  QString PartNum; // Kelt_PNum
  QString BOMValue;
  QString SCHValue;
  QString Package;
  QString PCBDecal;
  QString Description;
  bool Stuffed = true;
  bool InBOM = true, InSCH = true, InPCB = true;
  bool Top = true, Bot = false;
  bool Mach = true, Hand = false;
  bool SMT = true, THT = false;
  bool SideChanged = false;
  bool PlacementChanged = false; // "Mach" or "Hand" clicked since the load
  bool PartKindChanged = false;
};

// Writes the editor into every designator of its list: normalises the
// edits (left in edit), checks the designators, asks the side and decal
// questions, updates, moves and inserts rows. False when a bad designator
// stopped it with nothing written. Sets JobModified.
// The designators of typed (ranges expanded) that name parts the job holds
// and loaded does not: UpDate would write the editor's values over them.
QStringList StoredPartsNotLoaded(const QString &typed, const QString &loaded);
bool WriteBackLineItem(TLineItemEdit &edit);

// What F5 to F8 change on the parts of a line item or part.
enum class TPartFlags { ToggleStuffed, MachSMT, HandSMT, HandTHT };
// Writes only those flags into the rows of the designators, each from its
// own stored values: F5 makes every part fitted or not as the first is not,
// F6 to F8 set the placement (the hand mark of the code) and the part type.
// Sets JobModified; false when the first designator has no row.
bool SetPartFlags(const QString &refList, TPartFlags flags);

// Moves the parts of a designator list to another part type, with a leading
// part type in their descriptions.
void MoveToPartType(const QString &refList, const QString &partType);

// Writes each part's tree node handle (0: none) into NodePntr and its
// BOMArray index into BOMPntr; leaves BOMTable on "RefDesIndx".
void WriteTreeHandles(const std::vector<int32_t> &handles);

// Deletes the rows of the designators as typed (no ranges).
void DeleteRefDesRows(const QString &refList);
