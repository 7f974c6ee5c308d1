/*
 * Keeps the side data of parts: decal names per package, file and URL links and datasheets in FIL,
 * sort-code searches, error flags held in PNUser4, one preference row in HPREF, and emptying a
 * table. Reads go through PVRows or PVValue, and most writes run inside PVWriting. ErrorFlagGet
 * and ErrorFlagSet work on the row PNTable currently stands on, so the caller must move PNTable to
 * the part first. EmptyTable refuses any table not opened on the parts database connection.
 */
#include "PV_Links.h"

#include "DataLayer.h"
#include "PV_Batch.h"
#include "PV_DMod.h"
#include "PartLookup.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QFileInfo>

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");
const QString PrefKey = QStringLiteral("Quorvel");

// The compare ignores ASCII case, so "Unassigned" also counts as empty.
QString UnlessUnassigned(const QString &text) {
  return UpperCaseAscii(text) == Unassigned ? QString() : text;
}

// The file name of a stored path, Windows or not.
QString FileNamePart(const QString &path) {
  // The later of either separator wins; with none, -1 + 1 keeps the whole string, and
  // "C:\docs/a.pdf" gives "a.pdf".
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

} // namespace

void DecalList(TPVData &Data, QStringList &List) {
  List.clear();
  // Names that differ only in case are listed once, in the spelling of the earliest row.
  for (const TPVRow &row : PVRows(Data, "SELECT DecalName FROM Decal ORDER BY rowid")) {
    const QString decal = RowText(row, 0);
    if (!List.contains(decal, Qt::CaseInsensitive))
      List << decal;
  }
  // Leaves an open DecalTable on its first row.
  if (Data.DecalTable->Active())
    Data.DecalTable->First();
}

bool FindDecal_OK(TPVData &Data, const QString &MyPackage, QString &MyDecal) {
  const auto rows =
      PVRows(Data, "SELECT DecalName FROM Decal WHERE PackageName = ? ORDER BY rowid LIMIT 1", {MyPackage});
  MyDecal = rows.empty() ? QString() : RowText(rows.front(), 0);
  return !rows.empty();
}

void DecalSave(TPVData &Data, const QString &MyPackage, const QString &MyDecal) {
  if (MyPackage.isEmpty() || MyDecal.isEmpty())
    return;
  Data.RequirePV();
  CheckKeyWidth(Data.DecalTable, QStringLiteral("PackageName"), MyPackage);
  PVWriting(Data, [&] {
    // Deleting before inserting replaces the package's decal rather than adding a second row.
    PVDelete(Data, Data.DecalTable, QStringLiteral("PackageName"), MyPackage);
    PVInsert(Data, Data.DecalTable, {{"PackageName", MyPackage}, {"DecalName", MyDecal}});
  });
}

void DecalDefault(TPVData &Data, const QString &Pack, const QString &Decal) {
  if (UnlessUnassigned(Pack).isEmpty() || UnlessUnassigned(Decal).isEmpty())
    return;
  const QString wanted = UpperCaseAscii(Pack);
  const QString user7 = QuoteStr(Decal) + QStringLiteral("  ") + QuoteStr(Pack);
  PVWriting(Data, [&] {
    // PNUser7 holds the decal field, then the package field. Only QV parts whose decal is empty or
    // UNASSIGNED and whose package matches Pack, ignoring ASCII case, receive the new pair.
    for (const TPVRow &row : PVRows(Data, "SELECT PNID, PNUser7 FROM PN WHERE PNType = 'QV' ORDER BY rowid")) {
      QString rest = RowText(row, 1);
      const QString decal = UnlessUnassigned(NextField(rest));
      // With one field only, that field is read as the package too.
      const QString package = UnlessUnassigned(rest.isEmpty() ? decal : NextField(rest));
      if (decal.isEmpty() && UpperCaseAscii(package) == wanted)
        PVUpdate(Data, Data.PNTable, QStringLiteral("PNID"), row.at(0), {{"PNUser7", user7}});
    }
  });
}

void FileURLGet(TPVData &Data, uint32_t InPNID, TPVFileURLList &FUList) {
  FUList.clear();
  if (InPNID == 0)
    return;
  for (const TPVRow &row : PVRows(Data,
                                  "SELECT FILID, FILFileName, FILNotes FROM FIL WHERE FILPNID = ? "
                                  "ORDER BY FILPNID, rowid",
                                  {PVKey(InPNID)})) {
    TPVFileURLRec rec;
    rec.FILID = uint32_t(RowInt(row, 0));
    rec.FileName = RowText(row, 1);
    rec.Notes = RowText(row, 2);
    FUList.push_back(rec);
  }
}

void FileURLSave(TPVData &Data, uint32_t InPNID, TPVFileURLList &FUList) {
  // For an unknown part nothing is written and the list is left unchanged.
  if (InPNID == 0 || !PVExists(Data, "SELECT 1 FROM PN WHERE PNID = ?", {PVKey(InPNID)}))
    return;
  PVWriting(Data, FUList, [&] {
    for (TPVFileURLRec &entry : FUList) {
      const bool hasText = !entry.FileName.isEmpty() || !entry.Notes.isEmpty();
      if (entry.FILID != 0) {
        const QVariant owner = PVValue(Data, "SELECT FILPNID FROM FIL WHERE FILID = ?", {PVKey(entry.FILID)});
        // An id naming no row leaves the entry as it is, and it stays in the list.
        if (!owner.isValid())
          continue; // names no row: left as it is
        // An entry whose row belongs to another part is cleared and never written.
        if (uint32_t(owner.toLongLong()) != InPNID) {
          entry.Clear();
          continue;
        }
        // An entry emptied of both texts deletes its row; hasText is false, so the insert below
        // skips it and the erase drops it.
        if (!hasText) {
          PVDelete(Data, Data.FILTable, QStringLiteral("FILID"), PVKey(entry.FILID));
          entry.FILID = 0;
          entry.Update = true;
        } else if (entry.Update) {
          PVUpdate(Data, Data.FILTable, QStringLiteral("FILID"), PVKey(entry.FILID),
                   {{"FILFileName", TextOrNull(entry.FileName)}, {"FILNotes", TextOrNull(entry.Notes)}});
          entry.Update = false;
        }
      }
      // New entries are inserted only when marked Update and holding some text; the returned id is
      // kept in the entry.
      if (entry.FILID == 0 && entry.Update && hasText) {
        entry.FILID = uint32_t(PVInsert(Data, Data.FILTable,
                                        {{"FILPNID", PVKey(InPNID)},
                                         {"FILFileName", TextOrNull(entry.FileName)},
                                         {"FILNotes", TextOrNull(entry.Notes)}}));
        entry.Update = false;
      }
    }
    // Entries left without a row id are removed, so the list ends up matching what was written.
    std::erase_if(FUList, [](const TPVFileURLRec &entry) { return entry.FILID == 0; });
  });
}

bool FindDS(TPVData &Data, const QString &inPartNum, TPVDSLinkArray &DSReclist) {
  DSReclist.clear();
  TPVPNRec part;
  if (!FindPN(Data, inPartNum, part))
    return false;
  for (const TPVRow &row : PVRows(Data,
                                  "SELECT FILPNID, FILNotes, FILFileName FROM FIL WHERE FILPNID = ? "
                                  "ORDER BY FILPNID, rowid",
                                  {PVKey(part.PNID)})) {
    TPVDSLinkRec link;
    link.PNID = uint32_t(RowInt(row, 0));
    link.PartNum = part.PartNum;
    link.Desc = RowText(row, 1);
    link.FileName = RowText(row, 2);
    DSReclist.push_back(link);
  }
  return !DSReclist.empty();
}

bool SaveDS(TPVData &Data, const QString &InPartNum, const QString &DSFilePathName, const QString &Desc) {
  // Without a description the file name stands in, so "/docs/a.pdf" is stored as "a.pdf".
  const QString desc = Desc.isEmpty() ? FileNamePart(DSFilePathName) : Desc;
  TPVPNRec part;
  if (!FindPN(Data, InPartNum, part))
    return false;
  const QString wanted = UpperCaseAscii(DSFilePathName);
  // A path already linked to the part, ignoring ASCII case, returns true without writing; this
  // insert runs outside PVWriting.
  for (const TPVRow &row :
       PVRows(Data, "SELECT FILFileName FROM FIL WHERE FILPNID = ? ORDER BY FILPNID, rowid", {PVKey(part.PNID)}))
    if (UpperCaseAscii(RowText(row, 0)) == wanted)
      return true;
  PVInsert(Data, Data.FILTable,
           {{"FILPNID", PVKey(part.PNID)}, {"FILNotes", desc}, {"FILFileName", DSFilePathName}});
  return true;
}

void FindSortCodes(TPVData &Data, const QString &InCType, const QString &InCValue, const QString &InDesc,
                   TPVPNumberList &MyList) {
  MyList.clear();
  const QString wantedDesc = UpperCaseAscii(TrimBlanks(InDesc));
  if (InCType.isEmpty() || InCValue.isEmpty())
    return;
  // Taken as given: a type or value in small letters matches no code.
  const QString wantedCode = InCType + QLatin1Char(' ') + InCValue;
  for (const TPVRow &row : PVRows(Data, "SELECT PNPartNumber, PNTitle, PNDetail, PNUser6 FROM PN "
                                        "ORDER BY PNPartNumber, rowid")) {
    const QString detail = TrimBlanks(RowText(row, 2));
    // The description is the title, then a space and the detail when there is a detail.
    const QString desc = TrimBlanks(RowText(row, 1)) + (detail.isEmpty() ? QString() : QLatin1Char(' ') + detail);
    QString type, value, edge, code;
    // The sort code in PNUser6 has its separators fixed before being split; only its type and
    // value are compared, and the edge is ignored.
    if (SplitSortCode(FixSortCodeSeparators(RowText(row, 3)), type, value, edge))
      code = type + QLatin1Char(' ') + value;
    // A part matches on its description or on its sort code, and is listed once either way.
    if (UpperCaseAscii(TrimBlanks(desc)) == wantedDesc ||
        (!code.isEmpty() && UpperCaseAscii(TrimBlanks(code)) == wantedCode))
      MyList.push_back(RowText(row, 0));
  }
}

bool SortCodeExists(TPVData &Data, const QString &SortCode) {
  return PVExists(Data, "SELECT 1 FROM PN WHERE PNUser6 = ?", {SortCode});
}

int32_t ErrorFlagGet(TPVData &Data, const QString &MyJobDir) {
  TDataTable *pn = Data.PNTable;
  // PNTable's current row supplies the type, job folder and id.
  const QString type = pn->FieldByName(QStringLiteral("PNType")).AsString();
  int32_t result = 0;
  // A PL part whose folder MyJobDir + PNUser9 is not a directory gives 2; a QV part with no LNK
  // row that has a COST row gives 1; a part has one type, so at most one applies.
  if (type == QLatin1String("PL") &&
      !QFileInfo(MapStoredPath(MyJobDir + pn->FieldByName(QStringLiteral("PNUser9")).AsString())).isDir())
    result = 2;
  if (type == QLatin1String("QV") &&
      !PVExists(Data,
                "SELECT 1 FROM LNK l WHERE l.LNKPNID = ? "
                "AND EXISTS (SELECT 1 FROM COST c WHERE c.COSTLNKID = l.LNKID)",
                {PVKey(pn->FieldByName(QStringLiteral("PNID")).AsLargeInt())}))
    result = 1;
  return result;
}

void ErrorFlagSet(TPVData &Data, int32_t MyErrors) {
  TDataTable *pn = Data.PNTable;
  const QString stored = pn->FieldByName(QStringLiteral("PNUser4")).AsString();
  // A non-integer PNUser4 counts as 0. Only the two low bits are replaced, so old 6 and MyErrors 1
  // store (6 & ~3) + 1 = 5.
  const int32_t old = IsIntStr(stored) ? TrimBlanks(stored).toInt() : 0;
  if (old == MyErrors)
    return;
  pn->Edit();
  pn->FieldByName(QStringLiteral("PNUser4")).SetAsString(QString::number((old & ~3) + MyErrors));
  pn->Post();
}

void PrefGet(TPVData &Data, TPVPrefRec &MyPrefs) {
  MyPrefs.Clear();
  Data.RequirePV();
  SelectTableIndex(Data.HPREFTable, QString());
  // The preference is the first HPREF row keyed by PrefKey; without one, PNumFormat stays empty.
  MyPrefs.PNumFormat =
      PVValue(Data, "SELECT GPREFText1 FROM HPREF WHERE GPREFKey = ? ORDER BY rowid LIMIT 1", {PrefKey}).toString();
}

void PrefSave(TPVData &Data, const TPVPrefRec &MyPrefs) {
  Data.RequirePV();
  SelectTableIndex(Data.HPREFTable, QString());
  PVWriting(Data, [&] {
    // The first row with the key is updated; without one, a row is inserted.
    const QVariant found = PVValue(Data, "SELECT HPREFID FROM HPREF WHERE GPREFKey = ? ORDER BY rowid LIMIT 1", {PrefKey});
    if (found.isValid())
      PVUpdate(Data, Data.HPREFTable, QStringLiteral("HPREFID"), found, {{"GPREFText1", MyPrefs.PNumFormat}});
    else
      PVInsert(Data, Data.HPREFTable, {{"GPREFKey", PrefKey}, {"GPREFText1", MyPrefs.PNumFormat}});
  });
}

void EmptyTable(TPVData &Data, TDataTable *MyTable) {
  Data.RequirePV();
  // The statement runs on the parts database: a table of another database
  // would lose a namesake's rows there.
  if (MyTable->Connection() != &Data.PV6Connection)
    throw EDataError(MyTable->TableName() + QStringLiteral(" is not a table of the parts database"));
  // The table is closed while its rows are deleted and reopened only if it was open before.
  const bool wasOpen = MyTable->Active();
  MyTable->Close();
  Data.PV6Connection.Execute(QStringLiteral("DELETE FROM ") + QuoteDataIdentifier(MyTable->TableName()));
  if (wasOpen)
    MyTable->Open();
}
