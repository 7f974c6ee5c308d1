#pragma once
// One part of the parts database read by its part number or its key: the PN
// row with its description, decal and package, sort code, master id and
// stock, and its sources (supplier, manufacturer, price breaks).
//
// The lookups work on the table components of the data module and leave
// their cursors, selected indexes and filters as they end; each one selects
// the index it searches on itself.

#include <QString>
#include <cstdint>
#include <vector>

class TPVData;
class TDataTable;

// One price break. Cost is a currency amount in ten-thousandths.
struct TPVCostRec {
  uint32_t COSTID = 0;
  int32_t AtQty = 0;
  int64_t Cost = 0;
};
using TPVCosts = std::vector<TPVCostRec>;

// One source of a part.
struct TPVSourceRec {
  uint32_t LNKID = 0;
  uint32_t VendID = 0;
  QString VendCode;
  QString VendorName;
  QString VendorPNum;
  QString VendorDesc;
  uint32_t ManufacID = 0;
  QString ManufacCode;
  QString ManufacName;
  QString ManufacNum;
  uint32_t ManufacPNID = 0;
  int32_t MultiplesOf = 1; // order multiple (LNKMinIncrement), at least 1
  TPVCosts Costs;

  void Clear();
  void Copy(TPVSourceRec &Dest) const;
};
using TPVSourceList = std::vector<TPVSourceRec>;

// One part of the parts database.
struct TPVPNRec {
  uint32_t PNID = 0;
  QString PNType; // "QV" a component part, "PL" a parts list
  QString PartNum;
  QString OldPNum;
  QString JobDir;
  QString Title;
  QString Detail;
  QString Desc;
  double Date = 0; // days since 1899-12-30
  QString Status;
  QString Revision;
  QString Decal;
  QString Package;
  QString DataSheet;
  QString EdgeCode;
  QString CompType;
  QString CompValue;
  QString QVID_Str;
  QString QV_PartNum;
  bool MadeFrom = false;
  int32_t OnHand = 0;
  int64_t Cost = 0; // ten-thousandths
  TPVSourceList Sources;

  void Clear();
};

// The master-id record kept as Base64 text in PNUser10.
struct TPVPartIDRec {
  uint32_t ID = 0;
  double Value = 0;
  int32_t Int1 = 0;
  int32_t Int2 = 0;
  int32_t Int3 = 0;
};

void ClearPartIDRec(TPVPartIDRec &Rec);
// Base64 to the record; a text whose bytes do not sum to 0 modulo 256 gives
// an empty record, and values for which too few bytes remain read as 0.
void DecodePartID(TPVPartIDRec &Rec, const QString &Text);
// "QV-123-456-789"; empty for the id 0.
QString PartIDToPartNum(const TPVPartIDRec &Rec);

// Selects the named index on the table ("" for none): closes and reopens the
// table only when it is closed or on another index.
void SelectTableIndex(TDataTable *Table, const QString &IndexName);

// The part with this part number and its sources, sorted by supplier name.
// False with the record cleared when the number is empty or unknown.
bool FindPN(TPVData &Data, const QString &inPartNum, TPVPNRec &PartRec);
// The same for the part with this key.
bool FindPNbyID(TPVData &Data, int32_t inPNID, TPVPNRec &PartRec);
// The row PNTable stands on into every field but Sources. A part without a
// revision gets "A", in the record and in the row.
void PNReadRec(TPVData &Data, TPVPNRec &PartRec);
// The sources of the part, in link-index order.
void LocateSources(TPVData &Data, uint32_t PNID, TPVSourceList &SrcList);
