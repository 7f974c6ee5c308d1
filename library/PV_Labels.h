#pragma once
// Labelled stock items of the parts database (table LI) and the bar codes
// they share with the kit lists and kit items: a bar code is unique across
// the three tables.

#include <QString>
#include <cstdint>
#include <vector>

class TPVData;

enum TPVStoreType {
  pvstNone = 0,
  pvstEng,
  pvstReel,
  pvstShelf,
  pvstKit,
  pvstCutTape,
  pvstTube,
  pvstDryBox,
};

struct TPVLIRec {
  QString BCode;
  TPVStoreType StoreType = pvstNone;
  int32_t Quantity = 0;
  int32_t CodeID = 0;
  QString CodeText;
  bool RemotePrnt = false;
  double CreatedDate = 0; // days since 1899-12-30

  void Clear() { *this = TPVLIRec(); }
};
using TPVLIArray = std::vector<TPVLIRec>;

// False with a cleared record when the bar code is empty or unknown.
bool FindLIbyBC(TPVData &Data, const QString &BarCode, TPVLIRec &LIRec);
bool FindLIbyID(TPVData &Data, uint32_t LIID, TPVLIRec &LIRec);
// Every item of the code id; False and an empty list for 0, a negative id
// or none.
bool FindLIbyCodeID(TPVData &Data, int32_t IDNum, TPVLIArray &LIArray);

// Updates the item of this bar code or appends one. An empty code text
// keeps the stored one; without a date, or with RemotePrnt, the item is
// stamped now (the record too). Nothing without a bar code or store type; a
// bar code longer than its column is refused.
void SaveLI(TPVData &Data, TPVLIRec &LIRec);
void LIDeletebyBC(TPVData &Data, const QString &BarCode);

// True when a kit list, a labelled item or a kit item has the bar code.
bool IsBarCodeInuse(TPVData &Data, const QString &MyBarCode);
// A free 10-digit bar code from 0000010001 to 2147483645.
QString GetNewBCode10(TPVData &Data);
