/*
 * Reads and writes the labelled stock items of table LI as TPVLIRec records, and hands out
 * 10-digit bar codes that no kit list, labelled item or kit item uses yet. Every lookup selects
 * the same column list and turns each row into a record through ReadLI. SaveLI and LIDeletebyBC
 * find the row by bar code, so the first row of a bar code, by rowid, is the one read, updated or
 * deleted.
 */
#include "PV_Labels.h"

#include "DataLayer.h"
#include "PV_Batch.h"
#include "PV_DMod.h"

namespace {

// ReadLI reads these columns by position, so any change to their order must be matched there.
const char *const LIColumns =
    "SELECT LIBCode, LIStoreType, LIQuantity, LICodeID, LICodeText, LIRemotePrnt, LICreatedDate FROM LI ";

// An ordinal outside pvstNone..pvstDryBox, such as 9 or -1, is read as pvstNone rather than cast.
TPVStoreType StoreTypeOf(int64_t ordinal) {
  return ordinal >= pvstNone && ordinal <= pvstDryBox ? TPVStoreType(ordinal) : pvstNone;
}

TPVLIRec ReadLI(const TPVRow &row) {
  TPVLIRec rec;
  rec.BCode = RowText(row, 0);
  rec.StoreType = StoreTypeOf(RowInt(row, 1));
  rec.Quantity = int32_t(RowInt(row, 2));
  rec.CodeID = int32_t(RowInt(row, 3));
  rec.CodeText = RowText(row, 4);
  rec.RemotePrnt = RowInt(row, 5) != 0;
  rec.CreatedDate = RowFloat(row, 6);
  return rec;
}

bool FindOne(TPVData &Data, const QString &condition, const QVariant &key, TPVLIRec &LIRec) {
  // Clearing first means a miss leaves the caller with an empty record.
  LIRec.Clear();
  const auto rows = PVRows(Data, QLatin1String(LIColumns) + condition + QStringLiteral(" LIMIT 1"), {key});
  if (rows.empty())
    return false;
  LIRec = ReadLI(rows.front());
  return true;
}

} // namespace

bool FindLIbyBC(TPVData &Data, const QString &BarCode, TPVLIRec &LIRec) {
  LIRec.Clear();
  if (BarCode.isEmpty())
    return false;
  // Ordering by rowid makes the oldest row win when a bar code is stored twice.
  return FindOne(Data, QStringLiteral("WHERE LIBCode = ? ORDER BY LIBCode, rowid"), BarCode, LIRec);
}

bool FindLIbyID(TPVData &Data, uint32_t LIID, TPVLIRec &LIRec) {
  return FindOne(Data, QStringLiteral("WHERE LIID = ?"), PVKey(LIID), LIRec);
}

bool FindLIbyCodeID(TPVData &Data, int32_t IDNum, TPVLIArray &LIArray) {
  LIArray.clear();
  if (IDNum <= 0)
    return false;
  for (const TPVRow &row :
       PVRows(Data, QLatin1String(LIColumns) + QStringLiteral("WHERE LICodeID = ? ORDER BY LICodeID, rowid"),
              {PVKey(IDNum)}))
    LIArray.push_back(ReadLI(row));
  return !LIArray.empty();
}

void SaveLI(TPVData &Data, TPVLIRec &LIRec) {
  // DoCompact is set even when the record is refused just below.
  Data.DoCompact = true;
  if (LIRec.BCode.isEmpty() || LIRec.StoreType == pvstNone)
    return;
  Data.RequirePV();
  CheckKeyWidth(Data.LITable, QStringLiteral("LIBCode"), LIRec.BCode);
  PVWriting(Data, LIRec, [&] {
    TPVValues values{{"LIBCode", LIRec.BCode},
                     {"LIStoreType", int(LIRec.StoreType)},
                     {"LICodeID", LIRec.CodeID},
                     {"LIQuantity", LIRec.Quantity}};
    if (!LIRec.CodeText.isEmpty())
      values.emplace_back(QStringLiteral("LICodeText"), LIRec.CodeText);
    // A date below 1 counts as unset; with RemotePrnt every save restamps, and the new date is
    // written back into the caller's record.
    if (LIRec.CreatedDate < 1 || LIRec.RemotePrnt)
      LIRec.CreatedDate = PVNow();
    values.insert(values.end(), {{"LICreatedDate", LIRec.CreatedDate}, {"LIRemotePrnt", LIRec.RemotePrnt}});
    // Looked up inside the write so the update lands on the first row of this bar code.
    const QVariant found =
        PVValue(Data, "SELECT LIID FROM LI WHERE LIBCode = ? ORDER BY LIBCode, rowid LIMIT 1", {LIRec.BCode});
    if (found.isValid())
      PVUpdate(Data, Data.LITable, QStringLiteral("LIID"), found, values);
    else
      PVInsert(Data, Data.LITable, values);
  });
}

void LIDeletebyBC(TPVData &Data, const QString &BarCode) {
  if (BarCode.isEmpty())
    return;
  // Only the first row of the bar code is deleted.
  const QVariant found = PVValue(Data, "SELECT LIID FROM LI WHERE LIBCode = ? ORDER BY rowid LIMIT 1", {BarCode});
  if (found.isValid())
    PVDelete(Data, Data.LITable, QStringLiteral("LIID"), found);
}

bool IsBarCodeInuse(TPVData &Data, const QString &MyBarCode) {
  // The numbered parameter ?1 binds the one bar code to all three selects.
  return PVExists(Data,
                  "SELECT 1 FROM KitL WHERE KLBCode = ?1 UNION ALL SELECT 1 FROM LI WHERE LIBCode = ?1 "
                  "UNION ALL SELECT 1 FROM KitI WHERE KIBCode = ?1",
                  {MyBarCode});
}

QString GetNewBCode10(TPVData &Data) {
  for (;;) {
    int64_t n = 0;
    // Draws are repeated until above 10000, so e.g. 12345 becomes "0000012345"; the outer loop
    // draws again until IsBarCodeInuse finds the code free.
    do
      n = PVDraw(0, 2147483645);
    while (n <= 10000);
    const QString code = QString::number(n).rightJustified(10, QLatin1Char('0'));
    if (!IsBarCodeInuse(Data, code))
      return code;
  }
}
