#pragma once
// Parts and their sources in the parts database: the two part writers,
// adding one source to a part, deleting a part with the rows that refer to
// it, the searches by part-number prefix, manufacturer or supplier part
// number and by a sample part, where a part is used, and new part numbers.
//
// Writes of several rows run in one savepoint: a write that fails leaves the
// database and the caller's record as they were and passes the error on.

#include "PartLookup.h"

#include <QString>
#include <cstdint>
#include <vector>

class TPVData;

// One row of a parts list, or one part found by a search.
struct TPVPartListRec {
  uint32_t PLPartID = 0;
  int32_t PLItem = 0;
  int32_t PLQty = 0;
  QString PLRefDes;
  int32_t PLAtQty = 0;
  int64_t PLAtCost = 0; // ten-thousandths
  QString PNPartNum;
  uint32_t PNID = 0;
  QString PNRevision;
  QString PNDesc;
  int32_t PLItemStatus = 0;

  void Clear() { *this = TPVPartListRec(); }
};
using TPVPartList = std::vector<TPVPartListRec>;

struct TPVPNList {
  std::vector<TPVPNRec> PRecs;
  void Clear();
};

// One parts list that uses a part.
struct TPV_WhereUsed {
  QString PartNum;
  QString Desc;
  int32_t Qty = 0;
};
using TPV_WhereUsedList = std::vector<TPV_WhereUsed>;

// Writes a component part ("QV") and makes its stored sources those of the
// record; the record comes back with its keys, defaults and the sources that
// could be stored. A part of another type is refused with a message.
void SavePN_QV(TPVData &Data, TPVPNRec &PartRec);
// Writes a parts list ("PL"); JobDir is the base folder of job folders.
void SavePN_PL(TPVData &Data, TPVPNRec &PartRec, const QString &JobDir);
// Adds the source to the part of that number, or merges its price breaks
// into an equal stored source.
void LinkPart(TPVData &Data, TPVPNRec Addpart, TPVSourceRec NewSrc);
// Deletes the part and the rows that refer to it; its links, price breaks
// and made-from rows stay.
void DeletePart(TPVData &Data, const QString &DelPartNum);

// At most MaxCnt parts whose number begins with InPartNum (case-sensitive),
// in part-number order, without sources.
void LocatePN(TPVData &Data, const QString &InPartNum, int32_t MaxCnt, TPVPNList &MyList);
// The parts with a source of this manufacturer or supplier part number, one
// entry per link.
void LookUpManfPN(TPVData &Data, const QString &ManfPN, TPVPartList &FoundParts);
void LookUpVendPN(TPVData &Data, const QString &VendPN, TPVPartList &FoundParts);
// The stored parts that match the sample part, one entry per source.
void MatchPart(TPVData &Data, TPVPNRec SrchPart, TPVPartList &FoundParts);
// The parts lists ("PL") that use the part.
void FindWhereUsed(TPVData &Data, const QString &inPartNum, TPV_WhereUsedList &WhereUsed);

bool PartNumExists(TPVData &Data, const QString &PartNum);
bool OldPartNumExists(TPVData &Data, const QString &PartNum);

// A part number of Data.PartNumberFormat ("HLV- 3 - 3": HLV-, three random
// digits, -, three random digits) that no part has yet. Empty when the
// format is empty or unusable, or when 100,000 draws found no free number.
QString GenNewKNumber(TPVData &Data);
constexpr int GenNewKNumberDraws = 100000;
