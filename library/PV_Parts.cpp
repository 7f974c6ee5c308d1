/*
 * Writes and searches parts in the parts database. SavePN_QV checks the record, then runs SaveQV
 * inside PVWriting: SaveQV fills defaults, WritePN inserts or updates the PN row, and SaveSources
 * reconciles the supplier links (LNK) and price breaks (COST) against the rows already stored.
 * SavePN_PL writes a parts-list row and a job-folder flag, and LinkPart adds or merges one source.
 * The searches read rows through PVRows and TPVQuery, except LocatePN, which collects keys first
 * and then reads each part through the PN table cursor. The writers set Data.DoCompact before they
 * check anything.
 */
#include "PV_Parts.h"

#include "DataLayer.h"
#include "PV_Batch.h"
#include "PV_DMod.h"
#include "PV_Vendors.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Stored in PNUser7 in place of an empty decal or package.
const QString Unassigned = QStringLiteral("UNASSIGNED");

// For example, an empty decal and the package "SOIC8" give the quoted UNASSIGNED, two blanks, then
// the quoted SOIC8.
QString DecalPackageText(const TPVPNRec &rec) {
  return QuoteStr(rec.Decal.isEmpty() ? Unassigned : rec.Decal) + QStringLiteral("  ") +
         QuoteStr(rec.Package.isEmpty() ? Unassigned : rec.Package);
}

// The sort code of the record, its empty parts made one blank; added to the
// values only when it is a code the program accepts.
void AddSortCode(TPVPNRec &rec, TPVValues &values) {
  // The blanks are written back into the caller's record. For example, CompType "R" with an empty
  // value and edge gives "R| | ".
  for (QString *part : {&rec.CompType, &rec.CompValue, &rec.EdgeCode})
    if (part->isEmpty())
      *part = QStringLiteral(" ");
  const QString code = rec.CompType + QLatin1Char('|') + rec.CompValue + QLatin1Char('|') + rec.EdgeCode;
  // These are outputs that SplitSortCode fills; only its result is used here.
  QString type, value, edge;
  if (SplitSortCode(code, type, value, edge))
    values.emplace_back(QStringLiteral("PNUser6"), code);
}

void StampDate(TPVPNRec &rec) {
  // A date below 1 counts as unset; any set date is kept.
  if (rec.Date < 1)
    rec.Date = PVNow();
}

// Compares keys, so it is meaningful only after ResolveSources has filled VendID and ManufacID.
// SameNames below compares names instead and is used to pair new sources with stored ones.
bool SameSource(const TPVSourceRec &a, const TPVSourceRec &b) {
  return a.VendID == b.VendID && a.VendorPNum == b.VendorPNum && a.ManufacID == b.ManufacID &&
         a.ManufacNum == b.ManufacNum;
}

bool SameNames(const TPVSourceRec &a, const TPVSourceRec &b) {
  return a.VendorName == b.VendorName && a.VendorPNum == b.VendorPNum &&
         a.ManufacName == b.ManufacName && a.ManufacNum == b.ManufacNum;
}

bool PartExists(TPVData &Data, uint32_t pnid) {
  return PVExists(Data, "SELECT 1 FROM PN WHERE PNID = ?", {PVKey(pnid)});
}

// Writes the PN row of the record: a new row when PNID is 0, whose key the
// record then gets.
void WritePN(TPVData &Data, TPVPNRec &rec, TPVValues values) {
  // PVInsert's 64-bit key is narrowed to the record's 32-bit PNID.
  if (rec.PNID == 0)
    rec.PNID = uint32_t(PVInsert(Data, Data.PNTable, values));
  else
    PVUpdate(Data, Data.PNTable, QStringLiteral("PNID"), PVKey(rec.PNID), values);
}

// Price breaks go before their link. Zero keys are skipped, so entries whose keys SaveSources
// handed over delete nothing.
void DeleteStoredSource(TPVData &Data, const TPVSourceRec &src) {
  for (const TPVCostRec &cost : src.Costs)
    if (cost.COSTID != 0)
      PVDelete(Data, Data.COSTTable, QStringLiteral("COSTID"), PVKey(cost.COSTID));
  if (src.LNKID != 0)
    PVDelete(Data, Data.LNKTable, QStringLiteral("LNKID"), PVKey(src.LNKID));
}

// Suppliers, manufacturers and part-number keys of the record's sources;
// a source without a known supplier or without a supplier part number goes.
void ResolveSources(TPVData &Data, TPVSourceList &sources) {
  // The index advances only when the entry is kept, because erase shifts the later entries down.
  for (size_t i = 0; i < sources.size();) {
    TPVSourceRec &src = sources[i];
    TPVVendRec vend;
    VendGetByName(Data, src.VendorName, QString(), vend);
    // A supplier ID of 0 is taken as no such supplier.
    if (vend.ID == 0 || src.VendorPNum.isEmpty()) {
      sources.erase(sources.begin() + ptrdiff_t(i));
      continue;
    }
    src.VendID = vend.ID;
    src.VendCode = vend.Code;
    TPVManfPNRec manfPN;
    ManfPNGetbyPN(Data, src.ManufacNum, src.ManufacID, manfPN);
    TPVManfRec manf;
    ManfGetByName(Data, src.ManufacName, QString(), manf);
    // The manufacturer part key is kept only when the manufacturer is known and a number is given.
    // Otherwise every manufacturer field is cleared, so the source is stored for the supplier
    // alone.
    if (manf.ID != 0 && !src.ManufacNum.isEmpty()) {
      src.ManufacID = manf.ID;
      src.ManufacCode = manf.Code;
      src.ManufacPNID = manfPN.MFRPNID;
    } else {
      src.ManufacID = 0;
      src.ManufacPNID = 0;
      src.ManufacCode.clear();
      src.ManufacName.clear();
      src.ManufacNum.clear();
    }
    ++i;
  }
}

// A new source equal to another one goes; of equal new ones the last stays.
void DropNewDuplicates(TPVSourceList &sources) {
  // Only entries with LNKID 0 can go, and each is compared with every other entry. For example,
  // [A, A'] both new and equal: i=0 matches j=1, A is erased, then A' has no match and stays. A
  // new entry equal to a stored one always goes.
  for (size_t i = 0; i < sources.size();) {
    bool removed = false;
    if (sources[i].LNKID == 0)
      for (size_t j = 0; j < sources.size(); ++j)
        if (j != i && SameSource(sources[i], sources[j])) {
          sources.erase(sources.begin() + ptrdiff_t(i));
          removed = true;
          break;
        }
    if (!removed)
      ++i;
  }
}

void StoreNewLink(TPVData &Data, uint32_t pnid, TPVSourceRec &src) {
  int64_t manfPNID = 0;
  if (src.ManufacID != 0 && !src.ManufacNum.isEmpty()) {
    // The first manufacturer part row by rowid is reused; one is inserted only when none exists.
    const QVariant found = PVValue(Data,
                                   "SELECT MFRPNID FROM MFRPN WHERE MFRPNMFRID = ? AND MFRPNPart = ? "
                                   "ORDER BY rowid LIMIT 1",
                                   {PVKey(src.ManufacID), src.ManufacNum});
    manfPNID = found.isValid() ? found.toLongLong()
                               : PVInsert(Data, Data.MFRPNTable,
                                          {{"MFRPNMFRID", PVKey(src.ManufacID)}, {"MFRPNPart", src.ManufacNum}});
  }
  // A zero key is stored as NULL rather than as 0.
  auto keyOrNull = [](int64_t key) { return key == 0 ? QVariant() : PVKey(key); };
  src.LNKID = uint32_t(PVInsert(Data, Data.LNKTable,
                                {{"LNKSUID", keyOrNull(src.VendID)},
                                 {"LNKMFRID", keyOrNull(src.ManufacID)},
                                 {"LNKMFRPNID", keyOrNull(manfPNID)},
                                 {"LNKPNID", PVKey(pnid)},
                                 {"LNKVendorPN", src.VendorPNum},
                                 {"LNKVendorDesc", TextOrNull(src.VendorDesc)},
                                 {"LNKMinIncrement", src.MultiplesOf}}));
}

void StoreNewCosts(TPVData &Data, TPVSourceRec &src) {
  // Prepared once and run for each price break.
  TPVQuery equal(Data, "SELECT 1 FROM COST WHERE COSTLNKID = ? AND COSTAtQty = ? AND COSTCost = ?");
  for (TPVCostRec &cost : src.Costs) {
    // Skips breaks that already have a row. Because the check reads the table, two equal breaks in
    // the list are stored once: the second finds the row the first inserted.
    if (cost.COSTID != 0 ||
        equal.Exists({PVKey(src.LNKID), PVKey(cost.AtQty), PVKey(cost.Cost)}))
      continue;
    cost.COSTID = uint32_t(PVInsert(Data, Data.COSTTable,
                                    {{"COSTLNKID", PVKey(src.LNKID)},
                                     {"COSTAtQty", PVKey(cost.AtQty)},
                                     {"COSTCost", PVKey(cost.Cost)}}));
  }
}

void SaveSources(TPVData &Data, TPVPNRec &rec) {
  TPVSourceList &sources = rec.Sources;
  ResolveSources(Data, sources);
  DropNewDuplicates(sources);

  TPVSourceList stored;
  LocateSources(Data, rec.PNID, stored);
  // Only neighbours in the order LocateSources returns are compared; the second of an equal pair
  // loses its rows.
  for (size_t k = 0; k + 1 < stored.size();) {
    if (SameSource(stored[k], stored[k + 1])) {
      DeleteStoredSource(Data, stored[k + 1]);
      stored.erase(stored.begin() + ptrdiff_t(k) + 1);
    } else {
      ++k;
    }
  }

  // The record's own keys are dropped, so keys come back only through the name matching below.
  for (TPVSourceRec &src : sources) {
    src.LNKID = 0;
    for (TPVCostRec &cost : src.Costs)
      cost.COSTID = 0;
  }

  // Sources already stored keep their link and price-break rows. A link
  // taken over gets the description and order multiple of the record.
  for (TPVSourceRec &old : stored) {
    if (old.LNKID == 0)
      continue;
    for (TPVSourceRec &src : sources) {
      if (!SameNames(src, old))
        continue;
      src.LNKID = old.LNKID;
      // Zeroing the stored key keeps the delete pass below from removing this link.
      old.LNKID = 0;
      if (src.VendorDesc != old.VendorDesc || src.MultiplesOf != old.MultiplesOf)
        PVUpdate(Data, Data.LNKTable, QStringLiteral("LNKID"), PVKey(src.LNKID),
                 {{"LNKVendorDesc", TextOrNull(src.VendorDesc)}, {"LNKMinIncrement", src.MultiplesOf}});
      for (TPVCostRec &oldCost : old.Costs) {
        if (oldCost.COSTID == 0)
          continue;
        for (TPVCostRec &cost : src.Costs)
          if (cost.COSTID == 0 && cost.AtQty == oldCost.AtQty && cost.Cost == oldCost.Cost) {
            cost.COSTID = oldCost.COSTID;
            oldCost.COSTID = 0;
            break;
          }
      }
      break;
    }
  }

  // Removes what was not taken over, that is the entries whose keys are still non-zero.
  for (const TPVSourceRec &old : stored)
    DeleteStoredSource(Data, old);

  // New links are made only for sources left without one. StoreNewCosts runs for every source but
  // adds only breaks that have no COSTID.
  for (TPVSourceRec &src : sources) {
    if (src.LNKID == 0)
      StoreNewLink(Data, rec.PNID, src);
    StoreNewCosts(Data, src);
  }
}

bool HasPriceBreak(const TPVSourceList &sources) {
  return std::any_of(sources.begin(), sources.end(),
                     [](const TPVSourceRec &s) { return !s.Costs.empty(); });
}

void SaveQV(TPVData &Data, TPVPNRec &rec) {
  // Taken before WritePN, which sets PNID on insert.
  const bool isNew = rec.PNID == 0;
  StampDate(rec);
  if (rec.Status.isEmpty())
    rec.Status = QStringLiteral("U");
  if (rec.Revision.isEmpty())
    rec.Revision = QStringLiteral("A");
  TPVValues values;
  // A component part is found again, imported and saved by its type.
  if (isNew)
    values.emplace_back(QStringLiteral("PNType"), QStringLiteral("QV"));
  values.insert(values.end(), {{"PNDate", rec.Date},
                               {"PNStatus", rec.Status},
                               {"PNRevision", rec.Revision},
                               {"PNMadeFrom", rec.MadeFrom},
                               {"PNPartNumber", rec.PartNum},
                               {"PNUser7", DecalPackageText(rec)},
                               {"PNUser10", TextOrNull(rec.QVID_Str)}});
  AddSortCode(rec, values);
  values.insert(values.end(), {{"PNTitle", TextOrNull(TrimBlanks(rec.Title))},
                               {"PNDetail", TextOrNull(TrimBlanks(rec.Detail))},
                               {"PNUser8", TextOrNull(rec.DataSheet)},
                               {"PNUser5", TextOrNull(rec.OldPNum)},
                               {"PNUser4", HasPriceBreak(rec.Sources) ? "0" : "1"}});
  WritePN(Data, rec, values);
  SaveSources(Data, rec);
}

// The row columns must follow the order of FoundColumns. The description is the title, plus a
// blank and the detail when the detail is not empty.
TPVPartListRec FoundPart(const TPVRow &row) {
  // PNPartNumber, PNID, PNRevision, PNTitle, PNDetail
  TPVPartListRec found;
  found.PNPartNum = RowText(row, 0);
  found.PNID = uint32_t(RowInt(row, 1));
  found.PNRevision = RowText(row, 2);
  const QString detail = RowText(row, 4);
  found.PNDesc = detail.isEmpty() ? RowText(row, 3) : RowText(row, 3) + QLatin1Char(' ') + detail;
  return found;
}

const char *const FoundColumns = "p.PNPartNumber, p.PNID, p.PNRevision, p.PNTitle, p.PNDetail";

} // namespace

void TPVPNList::Clear() {
  for (TPVPNRec &rec : PRecs)
    rec.Clear();
  PRecs.clear();
}

// An empty part number returns silently before anything else. The later checks refuse with a
// message after DoCompact has already been set.
void SavePN_QV(TPVData &Data, TPVPNRec &PartRec) {
  if (PartRec.PartNum.isEmpty())
    return;
  Data.DoCompact = true;
  if (PartRec.PNType != QLatin1String("QV")) {
    PVRefuse(QStringLiteral("Only 'QV' parts can be updated here."));
    return;
  }
  Data.RequirePV();
  // Checks the part number against the width of its column before anything is written.
  CheckKeyWidth(Data.PNTable, QStringLiteral("PNPartNumber"), PartRec.PartNum);
  // A non-zero PNID must name a stored row; an insert happens only with PNID 0.
  if (PartRec.PNID != 0 && !PartExists(Data, PartRec.PNID)) {
    PVRefuse(QStringLiteral("Bad PNID passed to Save PN."));
    return;
  }
  // The record is handed to PVWriting together with the write. LinkPart and DeletePart use the
  // form without a record.
  PVWriting(Data, PartRec, [&] { SaveQV(Data, PartRec); });
}

// Unlike SavePN_QV, an empty part number is not refused here.
void SavePN_PL(TPVData &Data, TPVPNRec &PartRec, const QString &JobDir) {
  Data.DoCompact = true;
  if (PartRec.PNType != QLatin1String("PL")) {
    PVRefuse(QStringLiteral("Only 'PL' parts can be updated here."));
    return;
  }
  Data.RequirePV();
  CheckKeyWidth(Data.PNTable, QStringLiteral("PNPartNumber"), PartRec.PartNum);
  if (PartRec.PNID != 0 && !PartExists(Data, PartRec.PNID)) {
    PVRefuse(QStringLiteral("PNID not Found."));
    return;
  }
  PVWriting(Data, PartRec, [&] {
    StampDate(PartRec);
    PartRec.Title = TrimBlanks(PartRec.Title);
    PartRec.Detail = TrimBlanks(PartRec.Detail);
    // PNType is written on every save, and PNMadeFrom is always stored as false.
    TPVValues values{{"PNType", PartRec.PNType},
                     {"PNDate", PartRec.Date},
                     {"PNStatus", PartRec.Status},
                     {"PNRevision", PartRec.Revision},
                     {"PNMadeFrom", false},
                     {"PNPartNumber", PartRec.PartNum},
                     {"PNUser7", DecalPackageText(PartRec)},
                     {"PNUser10", TextOrNull(PartRec.QVID_Str)}};
    AddSortCode(PartRec, values);
    values.insert(values.end(), {{"PNTitle", PartRec.Title},
                                 {"PNDetail", TextOrNull(PartRec.Detail)},
                                 {"PNUser8", TextOrNull(PartRec.DataSheet)},
                                 {"PNUser9", TextOrNull(PartRec.JobDir)}});
    // With an empty JobDir, PNUser4 is not written and the stored flag stays. For example,
    // "C:/jobs/" + "J100" gives "0" when that folder exists and "2" otherwise.
    if (!JobDir.isEmpty()) {
      const bool folder = QFileInfo(MapStoredPath(JobDir + PartRec.JobDir)).isDir();
      values.emplace_back(QStringLiteral("PNUser4"), folder ? QStringLiteral("0") : QStringLiteral("2"));
    }
    WritePN(Data, PartRec, values);
  });
}

void LinkPart(TPVData &Data, TPVPNRec Addpart, TPVSourceRec NewSrc) {
  Data.DoCompact = true;
  // Takes the first part with that exact number and the first supplier with that exact name; if
  // either is missing, nothing is written.
  const QVariant pnid = PVValue(
      Data, "SELECT PNID FROM PN WHERE PNPartNumber = ? ORDER BY PNPartNumber, rowid LIMIT 1", {Addpart.PartNum});
  const QVariant suid = PVValue(
      Data, "SELECT SUID FROM SU WHERE SUSupplier = ? ORDER BY SUSupplier, rowid LIMIT 1", {NewSrc.VendorName});
  if (!pnid.isValid() || !suid.isValid())
    return;
  PVWriting(Data, [&] {
    TPVQuery manfName(Data, "SELECT MFRMfrName FROM MFR WHERE MFRID = ?");
    TPVQuery manfPart(Data, "SELECT MFRPNPart FROM MFRPN WHERE MFRPNID = ?");
    TPVQuery anyCost(Data, "SELECT 1 FROM COST WHERE COSTLNKID = ?");
    TPVQuery equalCost(Data, "SELECT 1 FROM COST WHERE COSTLNKID = ? AND COSTAtQty = ? AND COSTCost = ?");
    // Supplier part numbers compare with a to z upper-cased, so "abc-1" matches "ABC-1".
    const QString vendorPN = UpperCaseAscii(NewSrc.VendorPNum);
    bool stored = false;
    for (const TPVRow &link : PVRows(Data,
                                     "SELECT LNKID, LNKSUID, LNKVendorPN, LNKMFRID, LNKMFRPNID FROM LNK "
                                     "WHERE LNKPNID = ? ORDER BY LNKPNID, rowid",
                                     {pnid})) {
      if (RowInt(link, 1) != suid.toLongLong() || UpperCaseAscii(RowText(link, 2)) != vendorPN)
        continue;
      // A zero manufacturer key gives an empty name or number. Both are compared exactly with the
      // new source.
      const QString name = RowInt(link, 3) == 0 ? QString() : manfName.Value({link.at(3)}).toString();
      const QString part = RowInt(link, 4) == 0 ? QString() : manfPart.Value({link.at(4)}).toString();
      if (name != NewSrc.ManufacName || part != NewSrc.ManufacNum)
        continue;
      stored = true;
      // A link stored without price breaks gets none here.
      if (!anyCost.Exists({link.at(0)}))
        continue;
      // Adds only the breaks that the stored link lacks.
      for (const TPVCostRec &cost : NewSrc.Costs)
        if (!equalCost.Exists({link.at(0), PVKey(cost.AtQty), PVKey(cost.Cost)}))
          PVInsert(Data, Data.COSTTable,
                   {{"COSTLNKID", link.at(0)}, {"COSTAtQty", PVKey(cost.AtQty)}, {"COSTCost", PVKey(cost.Cost)}});
    }
    // Any equal stored link, priced or not, means no new link is made.
    if (stored)
      return;

    // Looks up the manufacturer by exact name and takes the lowest MFRID.
    const QVariant mfrid = PVValue(Data, "SELECT MFRID FROM MFR WHERE MFRMfrName = ? ORDER BY MFRID LIMIT 1",
                                   {NewSrc.ManufacName});
    QVariant manfPNID;
    if (mfrid.isValid() && !NewSrc.ManufacNum.isEmpty())
      manfPNID = PVKey(PVInsert(Data, Data.MFRPNTable, {{"MFRPNPart", NewSrc.ManufacNum}, {"MFRPNMFRID", mfrid}}));
    TPVValues values{{"LNKSUID", suid}, {"LNKPNID", pnid}};
    if (mfrid.isValid())
      values.emplace_back(QStringLiteral("LNKMFRID"), mfrid);
    if (manfPNID.isValid())
      values.emplace_back(QStringLiteral("LNKMFRPNID"), manfPNID);
    // A source without price breaks has no quantity and cost to give.
    const bool priced = !NewSrc.Costs.empty();
    // The first price break gives the link's quantity and cost. A MultiplesOf below 1 is stored as
    // 1, so 0 becomes 1.
    values.insert(values.end(),
                  {{"LNKVendorPN", NewSrc.VendorPNum},
                   {"LNKVendorDesc", NewSrc.VendorDesc},
                   {"LNKAtQty", priced ? PVKey(NewSrc.Costs.front().AtQty) : QVariant()},
                   {"LNKCurrentCost", priced ? PVKey(NewSrc.Costs.front().Cost) : QVariant()},
                   {"LNKMinIncrement", std::max(1, NewSrc.MultiplesOf)},
                   {"LNKUse", true}});
    const int64_t lnkid = PVInsert(Data, Data.LNKTable, values);
    for (const TPVCostRec &cost : NewSrc.Costs)
      PVInsert(Data, Data.COSTTable,
               {{"COSTLNKID", PVKey(lnkid)}, {"COSTAtQty", PVKey(cost.AtQty)}, {"COSTCost", PVKey(cost.Cost)}});
    // Records the supplier-manufacturer pair once, with key 0 when there is no manufacturer.
    const QVariant linMfr = mfrid.isValid() ? mfrid : PVKey(0);
    if (!PVExists(Data, "SELECT 1 FROM LIN WHERE LINSUID = ? AND LINMFRID = ?", {suid, linMfr}))
      PVInsert(Data, Data.LINTable, {{"LINSUID", suid}, {"LINMFRID", linMfr}});
  });
}

// FindPN's result counts only when its number equals DelPartNum exactly; otherwise nothing is
// deleted.
void DeletePart(TPVData &Data, const QString &DelPartNum) {
  TPVPNRec part;
  FindPN(Data, DelPartNum, part);
  if (part.PNID == 0 || part.PartNum != DelPartNum)
    return;
  Data.DoCompact = true;
  const QVariant k = PVKey(part.PNID);
  PVWriting(Data, [&] {
    PVDelete(Data, Data.FILTable, QStringLiteral("FILPNID"), k);
    // The list's own rows, the lists used in it, and its uses in other lists.
    PVDelete(Data, Data.PLLTable, QStringLiteral("PLLParentListID"), k);
    PVDelete(Data, Data.PLTable, QStringLiteral("PLListID"), k);
    PVDelete(Data, Data.PLLTable, QStringLiteral("PLLSubListID"), k);
    PVDelete(Data, Data.PLTable, QStringLiteral("PLPartID"), k);
    // By its key: another part whose number differs only in case stays.
    PVDelete(Data, Data.PNTable, QStringLiteral("PNID"), k);
    PVDelete(Data, Data.KitITable, QStringLiteral("KIPNID"), k);
    PVDelete(Data, Data.KitLTable, QStringLiteral("KLPNID"), k);
  });
}

void LocatePN(TPVData &Data, const QString &InPartNum, int32_t MaxCnt, TPVPNList &MyList) {
  MyList.Clear();
  // An empty text or a count of zero or below gives an empty list.
  if (InPartNum.isEmpty() || MaxCnt <= 0)
    return;
  Data.RequirePV();
  // The part-number index compares without case: the numbers that begin
  // with the text in any case stand together from the first one on. Those
  // in another case before the first exact one are passed over, as a locate
  // passes them; the walk ends at the first number after it that does not
  // begin with the text exactly.
  std::vector<int64_t> keys;
  bool started = false;
  // For example, text "AB" over "ab1", "AB2", "ab3": "ab1" is passed over, "AB2" is kept, and
  // "ab3" ends the walk.
  TPVQuery(Data, "SELECT PNID, PNPartNumber FROM PN WHERE PNPartNumber >= ? ORDER BY PNPartNumber, rowid")
      .ForEach({InPartNum}, [&](const TPVRow &row) {
        const QString number = RowText(row, 1);
        if (number.startsWith(InPartNum, Qt::CaseSensitive)) {
          started = true;
          keys.push_back(RowInt(row, 0));
          // Returning false stops the walk once MaxCnt keys are collected.
          return keys.size() < size_t(MaxCnt);
        }
        return !started && number.startsWith(InPartNum, Qt::CaseInsensitive);
      });
  // Each key is located through the cursor, and PNReadRec reads the row it stands on. A key that
  // is no longer found is skipped.
  SelectTableIndex(Data.PNTable, QStringLiteral("idxPNPartNumber"));
  for (const int64_t key : keys) {
    if (!Data.PNTable->Locate(QStringLiteral("PNID"), {PVKey(key)}))
      continue;
    TPVPNRec rec;
    PNReadRec(Data, rec);
    MyList.PRecs.push_back(std::move(rec));
  }
}

void LookUpVendPN(TPVData &Data, const QString &VendPN, TPVPartList &FoundParts) {
  FoundParts.clear();
  if (VendPN.isEmpty())
    return;
  // The supplier part number must match exactly. A part with two such links is listed twice.
  for (const TPVRow &row :
       PVRows(Data,
              QStringLiteral("SELECT %1 FROM LNK l JOIN PN p ON p.PNID = l.LNKPNID "
                             "WHERE l.LNKVendorPN = ? ORDER BY l.LNKVendorPN, l.rowid")
                  .arg(QLatin1String(FoundColumns)),
              {VendPN}))
    FoundParts.push_back(FoundPart(row));
}

void LookUpManfPN(TPVData &Data, const QString &ManfPN, TPVPartList &FoundParts) {
  FoundParts.clear();
  if (ManfPN.isEmpty())
    return;
  // Prepared once and run for each manufacturer part row of that number.
  TPVQuery links(Data, QStringLiteral("SELECT %1 FROM LNK l JOIN PN p ON p.PNID = l.LNKPNID "
                                      "WHERE l.LNKMFRPNID = ? ORDER BY l.rowid")
                           .arg(QLatin1String(FoundColumns)));
  for (const TPVRow &manfPN : PVRows(Data,
                                     "SELECT MFRPNID FROM MFRPN WHERE MFRPNPart = ? "
                                     "ORDER BY MFRPNPart, rowid",
                                     {ManfPN}))
    for (const TPVRow &row : links.Rows({manfPN.at(0)}))
      FoundParts.push_back(FoundPart(row));
}

// For each source, the part number when one is given, else the supplier part number, or the
// manufacturer number when there is no supplier number. A given part number is therefore listed
// once per source, and a sample without sources finds nothing.
void MatchPart(TPVData &Data, TPVPNRec SrchPart, TPVPartList &FoundParts) {
  FoundParts.clear();
  for (const TPVSourceRec &src : SrchPart.Sources) {
    TPVPartList candidates;
    if (SrchPart.PartNum.isEmpty()) {
      if (src.VendorPNum.isEmpty() && !src.ManufacNum.isEmpty())
        LookUpManfPN(Data, src.ManufacNum, candidates);
      else if (!src.VendorPNum.isEmpty())
        LookUpVendPN(Data, src.VendorPNum, candidates);
    } else {
      TPVPartListRec candidate;
      candidate.PNPartNum = SrchPart.PartNum;
      candidate.PNDesc = SrchPart.Desc;
      candidates.push_back(candidate);
    }
    for (const TPVPartListRec &candidate : candidates) {
      TPVPNRec part;
      // Each candidate is kept only if FindPN finds it. The entry then holds just that part's
      // number and description.
      if (!FindPN(Data, candidate.PNPartNum, part))
        continue;
      TPVPartListRec found;
      found.PNPartNum = part.PartNum;
      found.PNDesc = part.Desc;
      FoundParts.push_back(found);
    }
  }
}

void FindWhereUsed(TPVData &Data, const QString &inPartNum, TPV_WhereUsedList &WhereUsed) {
  WhereUsed.clear();
  if (inPartNum.isEmpty())
    return;
  // Uses the first part of that exact number by rowid.
  const QVariant k =
      PVValue(Data, "SELECT PNID FROM PN WHERE PNPartNumber = ? ORDER BY rowid LIMIT 1", {inPartNum});
  if (!k.isValid())
    return;
  for (const TPVRow &row : PVRows(Data,
                                  "SELECT l.PNPartNumber, l.PNTitle, l.PNDetail, pl.PLQty FROM PL pl "
                                  "JOIN PN l ON l.PNID = pl.PLListID "
                                  "WHERE pl.PLPartID = ? AND l.PNType = 'PL' ORDER BY pl.PLPartID, pl.rowid",
                                  {k})) {
    TPV_WhereUsed use;
    use.PartNum = RowText(row, 0);
    const QString detail = TrimBlanks(RowText(row, 2));
    use.Desc = TrimBlanks(RowText(row, 1)) + (detail.isEmpty() ? QString() : QLatin1Char(' ') + detail);
    use.Qty = int32_t(RowInt(row, 3));
    WhereUsed.push_back(use);
  }
}

bool PartNumExists(TPVData &Data, const QString &PartNum) {
  return PVExists(Data, "SELECT 1 FROM PN WHERE PNPartNumber = ?", {PartNum});
}

// PNUser5 holds the old part number that SaveQV writes from OldPNum.
bool OldPartNumExists(TPVData &Data, const QString &PartNum) {
  return PVExists(Data, "SELECT 1 FROM PN WHERE PNUser5 = ?", {PartNum});
}

QString GenNewKNumber(TPVData &Data) {
  if (Data.PartNumberFormat.isEmpty())
    return QString();
  struct TField {
    int Digits = 0; // 0: a literal text
    QString Text;
  };
  std::vector<TField> fields;
  // NextField consumes rest field by field. A numeric field is a digit count clamped to 1..10, so
  // "0" gives 1 and "15" gives 10.
  QString rest = Data.PartNumberFormat;
  while (!rest.isEmpty()) {
    const QString field = NextField(rest);
    // Stops on an empty field once nothing is left, so trailing separators add no empty literal.
    if (field.isEmpty() && rest.isEmpty())
      break;
    TField f;
    if (IsIntStr(field))
      f.Digits = std::clamp(TrimBlanks(field).toInt(), 1, 10);
    else
      f.Text = field;
    fields.push_back(f);
  }
  const bool literal = std::any_of(fields.begin(), fields.end(), [](const TField &f) { return f.Digits == 0; });
  const bool digits = std::any_of(fields.begin(), fields.end(), [](const TField &f) { return f.Digits > 0; });
  // The format needs two fields or more, with a literal and a digit count among them: "5" alone or
  // "A-B" gives an empty result.
  if (fields.size() < 2 || !literal || !digits)
    return QString();

  TPVQuery exists(Data, "SELECT 1 FROM PN WHERE PNPartNumber = ?");
  // Each draw builds a whole number afresh and returns it if no stored part number equals it
  // exactly.
  for (int draw = 0; draw < GenNewKNumberDraws; ++draw) {
    QString candidate;
    for (const TField &f : fields) {
      if (f.Digits == 0)
        candidate += f.Text;
      else
        for (int i = 0; i < f.Digits; ++i)
          candidate += QChar(u'0' + int(PVDraw(0, 9)));
    }
    if (!exists.Exists({candidate}))
      return candidate;
  }
  return QString();
}
