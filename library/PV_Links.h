#pragma once
// The rest of the parts database's operations: the package-to-decal table
// (Decal) and the default decal of component parts, the file and datasheet
// links of parts (FIL), the search by description or sort code, the error
// flags a part keeps in PNUser4, the program's preference row (HPREF), and
// emptying a table.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TPVData;
class TDataTable;

struct TPVFileURLRec {
  uint32_t FILID = 0; // 0: not stored
  QString FileName;
  QString Notes;
  bool Update = false; // set by the caller: write this link

  void Clear() { *this = TPVFileURLRec(); }
};
using TPVFileURLList = std::vector<TPVFileURLRec>;

struct TPVDSLinkRec {
  uint32_t PNID = 0;
  QString PartNum;
  QString FileName;
  QString Desc;

  void Clear() { *this = TPVDSLinkRec(); }
};
using TPVDSLinkArray = std::vector<TPVDSLinkRec>;

using TPVPNumberList = std::vector<QString>;

struct TPVPrefRec {
  QString PNumFormat; // the part-number format
  void Clear() { *this = TPVPrefRec(); }
};

// Every decal name of the table once (letter case ignored), in table order.
void DecalList(TPVData &Data, QStringList &List);
bool FindDecal_OK(TPVData &Data, const QString &MyPackage, QString &MyDecal);
// Replaces the package's row; nothing when either text is empty. A package
// name longer than its column is refused.
void DecalSave(TPVData &Data, const QString &MyPackage, const QString &MyDecal);
// Gives every component part of the package that has no decal this one.
void DecalDefault(TPVData &Data, const QString &Pack, const QString &Decal);

void FileURLGet(TPVData &Data, uint32_t InPNID, TPVFileURLList &FUList);
// Stores the entries marked Update, deletes those whose texts were both
// emptied, drops those of another part; the list then holds the stored links.
void FileURLSave(TPVData &Data, uint32_t InPNID, TPVFileURLList &FUList);
bool FindDS(TPVData &Data, const QString &inPartNum, TPVDSLinkArray &DSReclist);
// Adds a datasheet link unless the part has one of that path (compared with
// a to z upper-cased). True when the link is there afterwards, False for an
// unknown part.
bool SaveDS(TPVData &Data, const QString &InPartNum, const QString &DSFilePathName, const QString &Desc);

void FindSortCodes(TPVData &Data, const QString &InCType, const QString &InCValue, const QString &InDesc,
                   TPVPNumberList &MyList);
bool SortCodeExists(TPVData &Data, const QString &SortCode);

// On the row PNTable stands on: 2 for a parts list whose job folder
// (MyJobDir followed by PNUser9) is missing, 1 for a component part without
// any price break, else 0; and storing them (bits above the two lowest are
// kept).
int32_t ErrorFlagGet(TPVData &Data, const QString &MyJobDir);
void ErrorFlagSet(TPVData &Data, int32_t MyErrors);

void PrefGet(TPVData &Data, TPVPrefRec &MyPrefs);
void PrefSave(TPVData &Data, const TPVPrefRec &MyPrefs);

// Deletes every row of a table of the parts database.
void EmptyTable(TPVData &Data, TDataTable *MyTable);
