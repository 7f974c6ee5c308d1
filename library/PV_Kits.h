#pragma once
// Parts lists (a part of type "PL" with its rows in PL and its sub-lists in
// PLL), kit lists and kit items for building a parts list (KitL, KitI), and
// made-from records (MF) of the parts database.

#include "PV_Parts.h"

#include <QString>
#include <cstdint>
#include <vector>

class TPVData;

struct TPVKitIRec {
  int32_t KIID = 0;
  int32_t KLID = 0;
  int32_t PNID = 0;
  QString VendName;
  QString VendPN;
  QString ManfName;
  QString ManfPN;
  QString PartRev;
  QString TrayPos;
  QString RefDes;
  QString BCode;
  QString SortCode;
  int32_t Qty = 0;
  int32_t ExtraQty = 0;
  bool ExtraManual = false; // the extra quantity was set by hand
  double CreateDate = 0;    // days since 1899-12-30
  QString CreatedBy;

  void Clear() { *this = TPVKitIRec(); }
};

struct TPVKitLRec {
  int32_t KLID = 0;
  int32_t PNID = 0; // the parts list built
  QString Revision;
  int32_t Release = 0;
  QString BCode;
  int32_t BuildQty = 0; // number of assemblies
  QString Location;
  double CreateDate = 0;
  QString CreatedBy;
  std::vector<TPVKitIRec> Items;

  void Clear() { *this = TPVKitLRec(); }
};
using TPVKitListArray = std::vector<TPVKitLRec>;

struct TPVMadeFromRec {
  uint32_t MFID = 0;
  uint32_t MFPNIDChild = 0;  // the part that is made
  uint32_t MFPNIDParent = 0; // the part it is made from
  double MFMakeCount = -1;

  void Clear() { *this = TPVMadeFromRec(); }
};

// The sort key of one kit item while a kit list is built.
struct SortRec {
  QString SortStr;
  int32_t Indx = 0;
};

// The rows of the parts list, sorted by item number (equal items keep their
// order). False with an empty list when the part is unknown or no list.
bool FindPL(TPVData &Data, const QString &inPartNum, TPVPartList &PartList);
// Writes the parts list ListPartNum (created as "PL" when missing) with the
// rows of PartList whose parts exist; a part of type "PL" or "CAT" is also
// recorded as a sub-list, once per list with the quantities added. False
// for an empty number or a part of another type.
bool SavePL_OK(TPVData &Data, const QString &ListPartNum, const QString &SortCode, TPVPartList &PartList);

// Fills Items for building PartList.BuildQty of the list PartList.PNID,
// sorted by component type and value (numbers by magnitude). Writes nothing.
bool KitListCreate_OK(TPVData &Data, TPVKitLRec &PartList);
// Saves the kit list as a new KitL row with new bar codes for its items,
// replacing the kit list of MyKit.KLID; nothing when the kit or an item
// names no stored part. A failed save keeps the old kit and the record.
void KitSave(TPVData &Data, TPVKitLRec &MyKit);
void KitDelete(TPVData &Data, int32_t KitListID);
// Deletes the kit items whose kit list is gone.
void KitCleanUp(TPVData &Data);

// The kit lists that hold the part (one entry per item of it).
void KitItemFind(TPVData &Data, int32_t ItemID, TPVKitListArray &KitArray);
bool KitItemFindbyBC(TPVData &Data, const QString &BarCode, TPVKitIRec &KitItem);
bool KitItemFindbyID(TPVData &Data, int32_t KIID, TPVKitIRec &KitItem);
// The kit lists of the parts list, or every kit list for 0; nothing while
// the parts database is not connected.
void KitListFind(TPVData &Data, int32_t ListPNID, TPVKitListArray &KitArray);
// The kit list KitLTable stands on with its items; then moves to the next row.
void KitListRecRead(TPVData &Data, TPVKitLRec &ListItem);
// A kit list's own columns, without its items.
bool KitFindPnRevRel(TPVData &Data, int32_t PNID, const QString &Rev, int32_t Rel, TPVKitLRec &ListItem);
bool KitListRecFind(TPVData &Data, int32_t KLID, TPVKitLRec &ListItem);
bool KitListRecFindbyBC(TPVData &Data, const QString &BarCode, TPVKitLRec &ListItem);

// Made-from records change only the made-from flag of the part (PNMadeFrom).
void MadeFromDelete(TPVData &Data, uint32_t ChildID);
bool MadeFromReadOK(TPVData &Data, int32_t ChildID, TPVMadeFromRec &MadeFrom);
void MadeFromWrite(TPVData &Data, TPVMadeFromRec &MyMF);
