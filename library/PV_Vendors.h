#pragma once
// Manufacturers (table MFR), suppliers (table SU) and manufacturer part
// numbers (table MFRPN) of the parts database: read by key or by name (with
// a search by code when the name is unknown), listed, and saved by name,
// which also renames.

#include <QString>
#include <cstdint>
#include <vector>

class TPVData;

// One manufacturer or supplier. OldName is the name as stored when the
// record was read: a save with another Name renames that row.
struct TPVCompanyRec {
  QString Name;
  QString OldName;
  QString Code;
  QString Address;
  QString WebLink;
  QString Email;
  uint32_t ID = 0;

  void Clear() { *this = TPVCompanyRec(); }
};
struct TPVManfRec : TPVCompanyRec {};
struct TPVVendRec : TPVCompanyRec {};
using TPVManfList = std::vector<TPVManfRec>;
using TPVVendList = std::vector<TPVVendRec>;

struct TPVManfPNRec {
  uint32_t MFRPNID = 0;
  uint32_t MFRPNMFRID = 0;
  QString MFRPNPart;

  void Clear() { *this = TPVManfPNRec(); }
};

// By key: a cleared record for 0 or an unknown key. VendGetByID leaves
// OldName empty.
void ManfGetByID(TPVData &Data, uint32_t ManufID, TPVManfRec &ManfRec);
void VendGetByID(TPVData &Data, uint32_t VendID, TPVVendRec &VendRec);

// By name; when no row has the name, the first in name order whose code,
// trimmed and upper-cased (a to z), equals the code so treated. A cleared
// record for an empty name or when neither is found.
void ManfGetByName(TPVData &Data, const QString &ManufName, const QString &ManfCode,
                   TPVManfRec &ManfRec);
void VendGetByName(TPVData &Data, const QString &VendName, const QString &VendCode,
                   TPVVendRec &VendRec);

// All of them in name order; VendListGet leaves OldName empty.
void ManfListGet(TPVData &Data, TPVManfList &ManfList);
void VendListGet(TPVData &Data, TPVVendList &VendList);

// Updates the row named OldName (when set and other than Name) or Name, or
// inserts one; sets ID. Nothing for an empty name.
void ManfSaveByName(TPVData &Data, TPVManfRec &ManfRec);
void VendSaveByName(TPVData &Data, TPVVendRec &VendRec);

// The row of this manufacturer and part number; cleared when either is
// empty or 0 or no row matches.
void ManfPNGetbyPN(TPVData &Data, const QString &ManfPN, uint32_t ManfID, TPVManfPNRec &ManfPNRec);
