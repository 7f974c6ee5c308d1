/*
 * Reads and saves manufacturer and supplier rows through one set of helpers driven by a
 * TCompanyTable, which names a table's columns and its member of TPVData. Select lists the columns
 * in the fixed order that Fill reads by position. ByName adds the name order that lookups, lists
 * and saves share. The wrappers for the two tables only pick the table and, for key lookups and
 * lists, whether OldName is filled. ManfPNGetbyPN queries the part-number table on its own.
 */
#include "PV_Vendors.h"

#include "DataLayer.h"
#include "PV_Batch.h"
#include "PV_DMod.h"
#include "UtilText.h"

namespace {

// The columns of one of the two tables, in the record's order.
struct TCompanyTable {
  // Member pointer into TPVData: SaveByName reaches the live table through Data.*Table. Select
  // compares it to pick the FROM name.
  TDataTable *TPVData::*Table;
  const char *Name, *Code, *Address, *Web, *Email, *ID;
};

const TCompanyTable Manufacturers{&TPVData::MFRTable, "MFRMfrName", "MFRCode", "MFRAddress",
                                  "MFRWeb",           "MFREMail1",  "MFRID"};
const TCompanyTable Suppliers{&TPVData::SUTable, "SUSupplier", "SUCode", "SUAddress",
                              "SUWeb",           "SUEMail1",   "SUID"};

QString Select(const TCompanyTable &t) {
  // The trailing space lets callers append a WHERE or ORDER BY clause directly.
  return QStringLiteral("SELECT %1, %2, %3, %4, %5, %6 FROM %7 ")
      .arg(QLatin1String(t.Name), QLatin1String(t.Code), QLatin1String(t.Address),
           QLatin1String(t.Web), QLatin1String(t.Email), QLatin1String(t.ID),
           t.Table == &TPVData::MFRTable ? QStringLiteral("MFR") : QStringLiteral("SU"));
}

// Name order as the name index walks it.
QString ByName(const TCompanyTable &t) {
  // rowid breaks ties between equal names, so with LIMIT 1 the earliest row of a duplicated name
  // is the one read or updated.
  return QStringLiteral(" ORDER BY %1, rowid").arg(QLatin1String(t.Name));
}

void Fill(TPVCompanyRec &rec, const TPVRow &row, bool withOldName) {
  rec.Name = RowText(row, 0);
  // With OldName set to the stored name, a later save with a changed Name renames this row instead
  // of inserting one.
  rec.OldName = withOldName ? rec.Name : QString();
  rec.Code = RowText(row, 1);
  rec.Address = RowText(row, 2);
  rec.WebLink = RowText(row, 3);
  rec.Email = RowText(row, 4);
  rec.ID = uint32_t(RowInt(row, 5));
}

void GetByID(TPVData &Data, const TCompanyTable &t, uint32_t id, TPVCompanyRec &rec, bool withOldName) {
  rec.Clear();
  // Key 0 is never looked up; the record stays cleared.
  if (id == 0)
    return;
  const auto rows =
      PVRows(Data, Select(t) + QStringLiteral("WHERE %1 = ?").arg(QLatin1String(t.ID)), {PVKey(id)});
  if (!rows.empty())
    Fill(rec, rows.front(), withOldName);
}

void GetByName(TPVData &Data, const TCompanyTable &t, const QString &name, const QString &code,
               TPVCompanyRec &rec) {
  rec.Clear();
  if (name.isEmpty())
    return;
  auto rows = PVRows(Data,
                     Select(t) + QStringLiteral("WHERE %1 = ?").arg(QLatin1String(t.Name)) + ByName(t) +
                         QStringLiteral(" LIMIT 1"),
                     {name});
  if (!rows.empty()) {
    Fill(rec, rows.front(), true);
    return;
  }
  // Fallback when no row has the exact name. Every row is read and compared here, first in name
  // order winning: a code " ab1 " matches a stored "AB1 ".
  const QString wanted = UpperCaseAscii(TrimBlanks(code));
  if (wanted.isEmpty())
    return;
  for (const TPVRow &row : PVRows(Data, Select(t) + ByName(t)))
    if (UpperCaseAscii(TrimBlanks(RowText(row, 1))) == wanted) {
      Fill(rec, row, true);
      return;
    }
}

template <class TRec>
void ListGet(TPVData &Data, const TCompanyTable &t, std::vector<TRec> &list, bool withOldName) {
  list.clear();
  const auto rows = PVRows(Data, Select(t) + ByName(t));
  // Sized first, then each element is filled in place through its TPVCompanyRec base.
  list.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    Fill(list[i], rows[i], withOldName);
}

void SaveByName(TPVData &Data, const TCompanyTable &t, TPVCompanyRec &rec) {
  // Set before the empty-name check, so it is set even when nothing is written.
  Data.DoCompact = true;
  if (rec.Name.isEmpty())
    return;
  // For example, OldName "Acme" and Name "Acme Corp" looks up the row named "Acme" and renames it.
  // If no row has the key, a new row is inserted instead.
  const QString key = !rec.OldName.isEmpty() && rec.OldName != rec.Name ? rec.OldName : rec.Name;
  TDataTable *table = Data.*t.Table;
  // The ID column is not among the values, so an update keeps the row's key.
  const TPVValues values{{QLatin1String(t.Name), rec.Name},
                         {QLatin1String(t.Code), TextOrNull(rec.Code)},
                         {QLatin1String(t.Address), TextOrNull(rec.Address)},
                         {QLatin1String(t.Web), TextOrNull(rec.WebLink)},
                         {QLatin1String(t.Email), TextOrNull(rec.Email)}};
  PVWriting(Data, rec, [&] {
    // The lookup and the write run in the same callback given to PVWriting.
    const QVariant found =
        PVValue(Data,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                        .arg(QLatin1String(t.ID), table->TableName(), QLatin1String(t.Name)) +
                    ByName(t) + QStringLiteral(" LIMIT 1"),
                {key});
    if (found.isValid()) {
      PVUpdate(Data, table, QLatin1String(t.ID), found, values);
      // On update the ID is the key found; on insert it is what PVInsert returns.
      rec.ID = uint32_t(found.toLongLong());
    } else {
      rec.ID = uint32_t(PVInsert(Data, table, values));
    }
  });
}

} // namespace

void ManfGetByID(TPVData &Data, uint32_t ManufID, TPVManfRec &ManfRec) {
  GetByID(Data, Manufacturers, ManufID, ManfRec, true);
}

void VendGetByID(TPVData &Data, uint32_t VendID, TPVVendRec &VendRec) {
  GetByID(Data, Suppliers, VendID, VendRec, false);
}

void ManfGetByName(TPVData &Data, const QString &ManufName, const QString &ManfCode,
                   TPVManfRec &ManfRec) {
  GetByName(Data, Manufacturers, ManufName, ManfCode, ManfRec);
}

void VendGetByName(TPVData &Data, const QString &VendName, const QString &VendCode,
                   TPVVendRec &VendRec) {
  GetByName(Data, Suppliers, VendName, VendCode, VendRec);
}

void ManfListGet(TPVData &Data, TPVManfList &ManfList) {
  ListGet(Data, Manufacturers, ManfList, true);
}

void VendListGet(TPVData &Data, TPVVendList &VendList) {
  ListGet(Data, Suppliers, VendList, false);
}

void ManfSaveByName(TPVData &Data, TPVManfRec &ManfRec) {
  SaveByName(Data, Manufacturers, ManfRec);
}

void VendSaveByName(TPVData &Data, TPVVendRec &VendRec) {
  SaveByName(Data, Suppliers, VendRec);
}

void ManfPNGetbyPN(TPVData &Data, const QString &ManfPN, uint32_t ManfID, TPVManfPNRec &ManfPNRec) {
  ManfPNRec.Clear();
  // An empty part number or manufacturer key 0 leaves the record cleared without a query.
  if (ManfPN.isEmpty() || ManfID == 0)
    return;
  // Of duplicate rows for the same manufacturer and part, the lowest rowid wins.
  const auto rows = PVRows(Data,
                           "SELECT MFRPNID, MFRPNMFRID, MFRPNPart FROM MFRPN "
                           "WHERE MFRPNMFRID = ? AND MFRPNPart = ? ORDER BY rowid LIMIT 1",
                           {PVKey(ManfID), ManfPN});
  if (rows.empty())
    return;
  ManfPNRec.MFRPNID = uint32_t(RowInt(rows[0], 0));
  ManfPNRec.MFRPNMFRID = uint32_t(RowInt(rows[0], 1));
  ManfPNRec.MFRPNPart = RowText(rows[0], 2);
}
