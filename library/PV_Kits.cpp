/*
 * Reads and writes the part lists, kit lists with their items, and made-from links of the parts
 * database through the PV query helpers. Part lists (a PN row of type PL plus its PL rows) are
 * read by FindPL and rewritten by SavePL_OK, which also rebuilds the list's PLL sub-list rows.
 * KitListCreate_OK turns a part list into unsaved kit items sorted by component type and value,
 * and KitSave then stores that kit list and its items. Every lookup reads only the first matching
 * row, through KitIColumns and KitLColumns, whose column order ReadItem and ReadList index by
 * number. The writers group their changes in a PVWriting call.
 */
#include "PV_Kits.h"

#include "Checked.h"
#include "DataLayer.h"
#include "PV_Batch.h"
#include "PV_DMod.h"
#include "PV_Labels.h"
#include "SrchEngUtils.h"
#include "UtilText.h"

#include <algorithm>
#include <cmath>

namespace {

// True when a PN row with this PNID is there.
bool PartExists(TPVData &Data, int64_t pnid) {
  return PVExists(Data, "SELECT 1 FROM PN WHERE PNID = ?", {PVKey(pnid)});
}

// Trims both parts and joins them with one space, leaving the space out when the detail is blank:
// "Resistor " and " 1k" give "Resistor 1k", while "Resistor" and "  " give "Resistor".
QString JoinedDesc(const QString &title, const QString &detail) {
  const QString d = TrimBlanks(detail);
  return TrimBlanks(title) + (d.isEmpty() ? QString() : QLatin1Char(' ') + d);
}

// The column order is the one ReadItem reads by index 0 to 12, so the two change together; the
// trailing space lets a WHERE clause follow directly.
const char *const KitIColumns =
    "SELECT KIID, KIKLID, KIPNID, KIPartRev, KITrayPos, KIRefDes, KIBCode, KISortCode, KIQty, "
    "KIExtraQty, KIExtraManual, KICreateDate, KICreatedBy FROM KitI ";

// The column order is the one ReadList reads by index 0 to 8; the trailing space lets a WHERE
// clause follow directly.
const char *const KitLColumns = "SELECT KLID, KLPNID, KLRev, KLRelease, KLBCode, KLBuildQty, KLLocation, "
                                "KLCreateDate, KLCreatedBy FROM KitL ";

// The integer columns are narrowed to 32 bits, and any non-zero KIExtraManual counts as set.
TPVKitIRec ReadItem(const TPVRow &row) {
  TPVKitIRec item;
  item.KIID = int32_t(RowInt(row, 0));
  item.KLID = int32_t(RowInt(row, 1));
  item.PNID = int32_t(RowInt(row, 2));
  item.PartRev = RowText(row, 3);
  item.TrayPos = RowText(row, 4);
  item.RefDes = RowText(row, 5);
  item.BCode = RowText(row, 6);
  item.SortCode = RowText(row, 7);
  item.Qty = int32_t(RowInt(row, 8));
  item.ExtraQty = int32_t(RowInt(row, 9));
  item.ExtraManual = RowInt(row, 10) != 0;
  item.CreateDate = RowFloat(row, 11);
  item.CreatedBy = RowText(row, 12);
  return item;
}

// Clearing first leaves fields the row does not carry, such as Items, empty.
void ReadList(const TPVRow &row, TPVKitLRec &list) {
  list.Clear();
  list.KLID = int32_t(RowInt(row, 0));
  list.PNID = int32_t(RowInt(row, 1));
  list.Revision = RowText(row, 2);
  list.Release = int32_t(RowInt(row, 3));
  list.BCode = RowText(row, 4);
  list.BuildQty = int32_t(RowInt(row, 5));
  list.Location = RowText(row, 6);
  list.CreateDate = RowFloat(row, 7);
  list.CreatedBy = RowText(row, 8);
}

// The items of the kit list in tray-position order, then by bar code.
void ReadItems(TPVData &Data, TPVKitLRec &list) {
  // The rowid in the ordering keeps items with the same tray position and bar code in the order
  // they were inserted.
  for (const TPVRow &row :
       PVRows(Data,
              QLatin1String(KitIColumns) +
                  QStringLiteral("WHERE KIKLID = ? ORDER BY KIKLID, KITrayPos, KIBCode, rowid"),
              {PVKey(list.KLID)}))
    list.Items.push_back(ReadItem(row));
}

// The first kit list of the condition, with or without its items.
bool FindList(TPVData &Data, const QString &condition, const QVariantList &params, TPVKitLRec &list,
              bool items) {
  // The record is cleared even when nothing is found, so a false result leaves it empty.
  list.Clear();
  // The condition must start with WHERE and may end in ORDER BY; the appended LIMIT 1 keeps only
  // its first row.
  const auto rows = PVRows(Data, QLatin1String(KitLColumns) + condition + QStringLiteral(" LIMIT 1"), params);
  if (rows.empty())
    return false;
  ReadList(rows.front(), list);
  if (items)
    ReadItems(Data, list);
  return true;
}

bool FindItem(TPVData &Data, const QString &condition, const QVariant &key, TPVKitIRec &item) {
  item.Clear();
  // The condition takes exactly one parameter, the key.
  const auto rows = PVRows(Data, QLatin1String(KitIColumns) + condition + QStringLiteral(" LIMIT 1"), {key});
  if (rows.empty())
    return false;
  item = ReadItem(rows.front());
  return true;
}

// Each row's first column is a KLID; each list still found is added with its items, and any that
// no longer exists is skipped.
void AppendLists(TPVData &Data, const std::vector<TPVRow> &klids, TPVKitListArray &KitArray) {
  for (const TPVRow &row : klids) {
    TPVKitLRec list;
    if (FindList(Data, QStringLiteral("WHERE KLID = ?"), {row.at(0)}, list, true))
      KitArray.push_back(std::move(list));
  }
}

// Component type and value; a value that is a number sorts by magnitude
// within its type (log10 of the value, shifted to stay positive).
QString KitSortKey(const TPVPNRec &part) {
  // Without a numeric fragment the key is the upper-cased "type|value" text.
  QString key = UpperCaseAscii(part.CompType + QLatin1Char('|') + part.CompValue);
  std::vector<TFragRec> frags;
  SrchMakeFrags(part.CompValue, frags);
  const auto numeric = std::find_if(frags.begin(), frags.end(), [](const TFragRec &f) { return f.FNumeric; });
  if (numeric != frags.end()) {
    double v = numeric->FValueLow;
    // A zero or negative value is clamped so log10 is defined: 1e-12 gives -12*10000+300000 =
    // 180000.
    if (v <= 0)
      v = 1e-12;
    // A value of 1000 gives 3*10000+300000 = 330000, key "type|0330000"; padding to 7 digits makes
    // the text order follow the magnitude, so 4.7k (about 336721) sorts after 1k.
    const double e = std::log10(v) * 10000 + 300000;
    // The test fails only for values below about 1e-30, where the text key stays.
    if (e > 1)
      key = part.CompType + QLatin1Char('|') + QString::number(RoundToInt(e)).rightJustified(7, QLatin1Char('0'));
  }
  return key;
}

} // namespace

// False when the part number is not found or is not of type PL; the output list is emptied first
// in either case.
bool FindPL(TPVData &Data, const QString &inPartNum, TPVPartList &PartList) {
  PartList.clear();
  TPVPNRec list;
  if (!FindPN(Data, inPartNum, list) || list.PNType != QLatin1String("PL"))
    return false;
  // Prepared once and run again for each list row.
  TPVQuery part(Data, "SELECT PNPartNumber, PNID, PNRevision, PNTitle, PNDetail FROM PN WHERE PNID = ?");
  for (const TPVRow &row : PVRows(Data,
                                  "SELECT PLPartID, PLItem, PLQty, PLItemStatus, PLRefMemo FROM PL "
                                  "WHERE PLListID = ? ORDER BY PLListID, PLPartID, rowid",
                                  {PVKey(list.PNID)})) {
    TPVPartListRec rec;
    rec.PLPartID = uint32_t(RowInt(row, 0));
    rec.PLItem = int32_t(RowInt(row, 1));
    rec.PLQty = int32_t(RowInt(row, 2));
    rec.PLItemStatus = int32_t(RowInt(row, 3));
    rec.PLRefDes = RowText(row, 4);
    const auto found = part.Rows({row.at(0)});
    // A PL row whose part is gone keeps its PL fields but gets the "UNASSIGNED" number and "None"
    // description, and its PNID is left unset.
    if (found.empty()) {
      rec.PNPartNum = QStringLiteral("UNASSIGNED");
      rec.PNDesc = QStringLiteral("None");
    } else {
      const TPVRow &p = found.front();
      rec.PNPartNum = RowText(p, 0);
      rec.PNID = uint32_t(RowInt(p, 1));
      // A blank revision is reported as "A".
      rec.PNRevision = RowText(p, 2).isEmpty() ? QStringLiteral("A") : RowText(p, 2);
      rec.PNDesc = JoinedDesc(RowText(p, 3), RowText(p, 4));
    }
    PartList.push_back(rec);
  }
  // The query sorted by part ID, so a stable sort on PLItem keeps that order among rows with the
  // same item number.
  std::stable_sort(PartList.begin(), PartList.end(),
                   [](const TPVPartListRec &a, const TPVPartListRec &b) { return a.PLItem < b.PLItem; });
  return true;
}

bool SavePL_OK(TPVData &Data, const QString &ListPartNum, const QString &SortCode, TPVPartList &PartList) {
  // DoCompact is set before any check, so even a rejected call marks the files for backup and
  // compaction.
  Data.DoCompact = true;
  if (ListPartNum.isEmpty())
    return false;
  const QString upper = UpperCaseAscii(ListPartNum);
  Data.RequirePV();
  // The part number is stored upper-cased and checked against the PNPartNumber column width before
  // anything is written.
  CheckKeyWidth(Data.PNTable, QStringLiteral("PNPartNumber"), upper);
  TPVPNRec list;
  const bool exists = FindPN(Data, ListPartNum, list);
  // An existing part number of any type other than PL is refused and left untouched.
  if (exists && list.PNType != QLatin1String("PL"))
    return false;

  PVWriting(Data, [&] {
    TPVValues values{{"PNTitle", QStringLiteral("New List For ") + upper},
                     {"PNStatus", QStringLiteral("U")},
                     {"PNDate", PVNow()},
                     {"PNUser7", QVariant()}};
    if (!SortCode.isEmpty())
      values.emplace_back(QStringLiteral("PNUser6"), SortCode);
    int64_t pnid = list.PNID;
    // An existing list keeps its PNID, takes the new title, status, date and cleared PNUser7, and
    // loses all its old PL rows; a new list is inserted with the part number and type PL in front.
    if (exists) {
      PVUpdate(Data, Data.PNTable, QStringLiteral("PNID"), PVKey(pnid), values);
      PVDelete(Data, Data.PLTable, QStringLiteral("PLListID"), PVKey(pnid));
    } else {
      values.insert(values.begin(), {{"PNPartNumber", upper}, {"PNType", QStringLiteral("PL")}});
      pnid = PVInsert(Data, Data.PNTable, values);
    }
    // The list's PLL rows are always removed and rebuilt from PartList below.
    PVDelete(Data, Data.PLLTable, QStringLiteral("PLLParentListID"), PVKey(pnid));

    // When part numbers repeat, the earliest PN row wins.
    TPVQuery part(Data, "SELECT PNID, PNType FROM PN WHERE PNPartNumber = ? ORDER BY rowid LIMIT 1");
    TPVQuery subList(Data, "SELECT PLLQty, PLLItemNumber FROM PLL WHERE PLLParentListID = ? AND PLLSubListID = ?");
    for (const TPVPartListRec &entry : PartList) {
      const auto found = part.Rows({entry.PNPartNum});
      // An entry whose part number is not in PN is skipped without notice, and the call still
      // returns true.
      if (found.empty())
        continue;
      const QVariant partID = found.front().at(0);
      const QString type = RowText(found.front(), 1);
      // A PL or CAT entry gets a PLL row in addition to its PL row.
      if (type == QLatin1String("PL") || type == QLatin1String("CAT")) {
        // One row per sub-list: a sub-list used twice adds its quantities
        // and keeps the item number of its first use.
        int32_t qty = entry.PLQty;
        int32_t item = entry.PLItem;
        const auto stored = subList.Rows({PVKey(pnid), partID});
        if (!stored.empty()) {
          // The sum is overflow-checked: a sub-list used first as item 3 with quantity 2 and again
          // with quantity 3 ends as one PLL row with quantity 5 and item number 3.
          qty = CheckedAdd(CheckedToInt(RowInt(stored[0], 0)), qty);
          item = int32_t(RowInt(stored[0], 1));
          PVDeleteWhere(Data, Data.PLLTable, QStringLiteral("PLLParentListID = ? AND PLLSubListID = ?"),
                        {PVKey(pnid), partID});
        }
        PVInsert(Data, Data.PLLTable,
                 {{"PLLParentListID", PVKey(pnid)}, {"PLLSubListID", partID}, {"PLLQty", qty}, {"PLLItemNumber", item}});
      }
      // Every entry found gets its own PL row, duplicates included; PLRefMemo is written only when
      // non-empty.
      TPVValues row{{"PLListID", PVKey(pnid)},
                    {"PLPartID", partID},
                    {"PLItem", entry.PLItem},
                    {"PLQty", entry.PLQty}};
      if (!entry.PLRefDes.isEmpty())
        row.emplace_back(QStringLiteral("PLRefMemo"), entry.PLRefDes);
      row.emplace_back(QStringLiteral("PLItemStatus"), entry.PLItemStatus);
      PVInsert(Data, Data.PLTable, row);
    }
  });
  return true;
}

// Builds the items in memory only: nothing is written, and only PartList.Items is replaced. PNID
// and BuildQty must be non-zero and the part list must have rows.
bool KitListCreate_OK(TPVData &Data, TPVKitLRec &PartList) {
  Data.DoCompact = true;
  if (PartList.PNID == 0 || PartList.BuildQty == 0)
    return false;
  TPVPNRec list;
  if (!FindPNbyID(Data, PartList.PNID, list))
    return false;
  TPVPartList rows;
  FindPL(Data, list.PartNum, rows);
  if (rows.empty())
    return false;
  std::vector<TPVPNRec> parts;
  for (const TPVPartListRec &row : rows) {
    TPVPNRec part;
    // One list row whose part ID no longer finds a part fails the whole call, leaving Items
    // unchanged.
    if (!FindPNbyID(Data, int32_t(row.PLPartID), part))
      return false;
    parts.push_back(std::move(part));
  }
  std::vector<SortRec> keys;
  // Each key carries the index of its part, which is also the index of its list row, since parts
  // was filled in the order of rows.
  for (size_t i = 0; i < parts.size(); ++i)
    keys.push_back({KitSortKey(parts[i]), int32_t(i)});
  std::stable_sort(keys.begin(), keys.end(), [](const SortRec &a, const SortRec &b) { return a.SortStr < b.SortStr; });

  std::vector<TPVKitIRec> items;
  const double now = PVNow();
  for (const SortRec &key : keys) {
    const TPVPNRec &part = parts[size_t(key.Indx)];
    const TPVPartListRec &row = rows[size_t(key.Indx)];
    TPVKitIRec item;
    item.PNID = int32_t(part.PNID);
    item.SortCode = part.CompType + QLatin1Char('|') + part.CompValue;
    // The overflow-checked product of the list quantity and the build quantity: 2 per board for 25
    // boards gives 50.
    item.Qty = CheckedMul(row.PLQty, PartList.BuildQty);
    item.RefDes = row.PLRefDes;
    item.PartRev = row.PNRevision;
    item.CreateDate = now;
    item.CreatedBy = PartList.CreatedBy;
    items.push_back(std::move(item));
  }
  PartList.Items = std::move(items);
  return true;
}

void KitSave(TPVData &Data, TPVKitLRec &MyKit) {
  Data.DoCompact = true;
  // Any failed check returns without notice and writes nothing; the item parts must all exist too.
  if (MyKit.PNID <= 0 || MyKit.Revision.isEmpty() || MyKit.Release <= 0 || MyKit.BuildQty <= 0)
    return;
  if (!PartExists(Data, MyKit.PNID))
    return;
  {
    TPVQuery part(Data, "SELECT 1 FROM PN WHERE PNID = ?");
    for (const TPVKitIRec &item : MyKit.Items)
      if (item.PNID <= 0 || !part.Exists({PVKey(item.PNID)}))
        return;
  }
  CheckKeyWidth(Data.KitLTable, QStringLiteral("KLBCode"), MyKit.BCode);

  PVWriting(Data, MyKit, [&] {
    // An existing kit list is deleted with its items and inserted again, so it gets a new KLID and
    // its items new KIIDs.
    if (MyKit.KLID > 0)
      KitDelete(Data, MyKit.KLID);
    const double now = PVNow();
    const QString user = PVUserName();
    // A create date below 1 counts as unset and takes the current time; a bar code shorter than 10
    // characters is replaced.
    if (MyKit.CreateDate < 1)
      MyKit.CreateDate = now;
    if (MyKit.CreatedBy.isEmpty())
      MyKit.CreatedBy = user;
    if (MyKit.BCode.size() < 10)
      MyKit.BCode = GetNewBCode10(Data);
    TPVValues list{{"KLPNID", MyKit.PNID},
                   {"KLRev", MyKit.Revision},
                   {"KLRelease", MyKit.Release},
                   {"KLBCode", MyKit.BCode},
                   {"KLBuildQty", MyKit.BuildQty}};
    if (!MyKit.Location.isEmpty())
      list.emplace_back(QStringLiteral("KLLocation"), MyKit.Location);
    list.insert(list.end(), {{"KLCreateDate", MyKit.CreateDate}, {"KLCreatedBy", MyKit.CreatedBy}});
    MyKit.KLID = int32_t(PVInsert(Data, Data.KitLTable, list));

    for (TPVKitIRec &item : MyKit.Items) {
      if (item.CreateDate < 1)
        item.CreateDate = now;
      if (item.CreatedBy.isEmpty())
        item.CreatedBy = user;
      // Each item always gets a fresh bar code; its previous one is dropped.
      item.BCode = GetNewBCode10(Data);
      TPVValues values{{"KIKLID", MyKit.KLID}, {"KIPNID", item.PNID}};
      // Part revision, tray position and reference designators are written only when non-empty.
      for (const auto &[column, text] : {std::pair{"KIPartRev", &item.PartRev},
                                         std::pair{"KITrayPos", &item.TrayPos},
                                         std::pair{"KIRefDes", &item.RefDes}})
        if (!text->isEmpty())
          values.emplace_back(QLatin1String(column), *text);
      values.emplace_back(QStringLiteral("KIBCode"), item.BCode);
      if (!item.SortCode.isEmpty())
        values.emplace_back(QStringLiteral("KISortCode"), item.SortCode);
      values.insert(values.end(), {{"KIQty", item.Qty},
                                   {"KIExtraManual", item.ExtraManual},
                                   {"KIExtraQty", item.ExtraManual ? item.ExtraQty : 0},
                                   {"KICreateDate", item.CreateDate},
                                   {"KICreatedBy", item.CreatedBy}});
      // The new KIID and KLID are written back into the caller's items.
      item.KIID = int32_t(PVInsert(Data, Data.KitITable, values));
      item.KLID = MyKit.KLID;
    }
  });
}

// A non-positive id is ignored; the items go first, then the list row.
void KitDelete(TPVData &Data, int32_t KitListID) {
  if (KitListID <= 0)
    return;
  PVWriting(Data, [&] {
    PVDelete(Data, Data.KitITable, QStringLiteral("KIKLID"), KitListID);
    PVDelete(Data, Data.KitLTable, QStringLiteral("KLID"), KitListID);
  });
}

void KitCleanUp(TPVData &Data) {
  // Removes items whose list id is null or names no kit list; DoCompact is left as it is.
  PVDeleteWhere(Data, Data.KitITable, QStringLiteral("KIKLID IS NULL OR KIKLID NOT IN (SELECT KLID FROM KitL)"));
}

// ItemID is matched against KIPNID, a part id: the result holds each kit list that uses the part,
// once for every item that uses it.
void KitItemFind(TPVData &Data, int32_t ItemID, TPVKitListArray &KitArray) {
  KitArray.clear();
  if (ItemID <= 0)
    return;
  AppendLists(Data, PVRows(Data, "SELECT KIKLID FROM KitI WHERE KIPNID = ? ORDER BY KIPNID, rowid", {ItemID}),
              KitArray);
}

bool KitItemFindbyBC(TPVData &Data, const QString &BarCode, TPVKitIRec &KitItem) {
  KitItem.Clear();
  if (BarCode.isEmpty())
    return false;
  return FindItem(Data, QStringLiteral("WHERE KIBCode = ? ORDER BY KIBCode, rowid"), BarCode, KitItem);
}

bool KitItemFindbyID(TPVData &Data, int32_t KIID, TPVKitIRec &KitItem) {
  KitItem.Clear();
  if (KIID <= 0)
    return false;
  return FindItem(Data, QStringLiteral("WHERE KIID = ?"), KIID, KitItem);
}

void KitListFind(TPVData &Data, int32_t ListPNID, TPVKitListArray &KitArray) {
  KitArray.clear();
  // An unconnected parts database gives an empty result; a ListPNID of 0 returns every kit list.
  if (!Data.PV6Connection.Connected())
    return;
  if (ListPNID != 0)
    AppendLists(Data, PVRows(Data, "SELECT KLID FROM KitL WHERE KLPNID = ? ORDER BY KLPNID, rowid", {ListPNID}),
                KitArray);
  else
    AppendLists(Data, PVRows(Data, "SELECT KLID FROM KitL ORDER BY rowid"), KitArray);
}

// Reads the kit list at the KitLTable cursor again from the database with its items, then moves
// the cursor on, so repeated calls walk the table; the table is opened when not active.
void KitListRecRead(TPVData &Data, TPVKitLRec &ListItem) {
  ListItem.Clear();
  TDataTable *kitL = Data.KitLTable;
  if (!kitL->Active())
    kitL->Open();
  const QVariant klid = PVKey(kitL->FieldByName(QStringLiteral("KLID")).AsLargeInt());
  FindList(Data, QStringLiteral("WHERE KLID = ?"), {klid}, ListItem, true);
  kitL->Next();
}

bool KitFindPnRevRel(TPVData &Data, int32_t PNID, const QString &Rev, int32_t Rel, TPVKitLRec &ListItem) {
  ListItem.Clear();
  // Release 0 is allowed; the items are not loaded.
  if (PNID == 0 || Rev.isEmpty() || Rel < 0)
    return false;
  return FindList(Data, QStringLiteral("WHERE KLPNID = ? AND KLRev = ? AND KLRelease = ? ORDER BY rowid"),
                  {PNID, Rev, Rel}, ListItem, false);
}

// The items are not loaded.
bool KitListRecFind(TPVData &Data, int32_t KLID, TPVKitLRec &ListItem) {
  ListItem.Clear();
  if (KLID <= 0)
    return false;
  return FindList(Data, QStringLiteral("WHERE KLID = ?"), {KLID}, ListItem, false);
}

// The items are not loaded.
bool KitListRecFindbyBC(TPVData &Data, const QString &BarCode, TPVKitLRec &ListItem) {
  ListItem.Clear();
  if (BarCode.isEmpty())
    return false;
  return FindList(Data, QStringLiteral("WHERE KLBCode = ? ORDER BY KLBCode, rowid"), {BarCode}, ListItem,
                  false);
}

// Removes every made-from row of the child; the flag is cleared inside the loop, so with no rows
// it stays as it was.
void MadeFromDelete(TPVData &Data, uint32_t ChildID) {
  Data.DoCompact = true;
  const QVariant child = PVKey(ChildID);
  PVWriting(Data, [&] {
    for (const TPVRow &row : PVRows(Data, "SELECT MFID FROM MF WHERE MFPNIDSub = ? ORDER BY rowid", {child})) {
      PVDelete(Data, Data.MFTable, QStringLiteral("MFID"), row.at(0));
      // Only the flag changes: the part's sources stay as they are.
      if (PartExists(Data, ChildID))
        PVUpdate(Data, Data.PNTable, QStringLiteral("PNID"), child, {{"PNMadeFrom", false}});
    }
  });
}

// True only when the part's PNMadeFrom flag is set, its first made-from row names a parent that
// exists and the quantity is above zero.
bool MadeFromReadOK(TPVData &Data, int32_t ChildID, TPVMadeFromRec &MadeFrom) {
  MadeFrom.Clear();
  if (ChildID <= 0)
    return false;
  const QVariant flag = PVValue(Data, "SELECT PNMadeFrom FROM PN WHERE PNID = ?", {ChildID});
  if (!flag.isValid() || flag.toLongLong() == 0)
    return false;
  const auto rows = PVRows(Data,
                           "SELECT MFID, MFPNIDParent, MFQty FROM MF WHERE MFPNIDSub = ? ORDER BY rowid LIMIT 1",
                           {ChildID});
  if (rows.empty() || !PartExists(Data, RowInt(rows[0], 1)) || RowFloat(rows[0], 2) <= 0)
    return false;
  MadeFrom.MFID = uint32_t(RowInt(rows[0], 0));
  MadeFrom.MFPNIDChild = uint32_t(ChildID);
  MadeFrom.MFPNIDParent = uint32_t(RowInt(rows[0], 1));
  MadeFrom.MFMakeCount = RowFloat(rows[0], 2);
  return true;
}

void MadeFromWrite(TPVData &Data, TPVMadeFromRec &MyMF) {
  // Both parts must exist; a negative count is stored positive, and only a child of type QV is
  // written. DoCompact is set only once these checks pass.
  if (!PartExists(Data, MyMF.MFPNIDChild) || !PartExists(Data, MyMF.MFPNIDParent))
    return;
  if (MyMF.MFMakeCount < 0)
    MyMF.MFMakeCount = -MyMF.MFMakeCount;
  const QVariant child = PVKey(MyMF.MFPNIDChild);
  if (PVValue(Data, "SELECT PNType FROM PN WHERE PNID = ?", {child}).toString() != QLatin1String("QV"))
    return;
  Data.DoCompact = true;
  PVWriting(Data, MyMF, [&] {
    // Drops the row the record names and also the child's earliest remaining row, then inserts the
    // new one and writes its MFID back.
    if (MyMF.MFID != 0)
      PVDelete(Data, Data.MFTable, QStringLiteral("MFID"), PVKey(MyMF.MFID));
    const QVariant old = PVValue(Data, "SELECT MFID FROM MF WHERE MFPNIDSub = ? ORDER BY rowid LIMIT 1", {child});
    if (old.isValid())
      PVDelete(Data, Data.MFTable, QStringLiteral("MFID"), old);
    MyMF.MFID = uint32_t(PVInsert(Data, Data.MFTable,
                                  {{"MFPNIDSub", child},
                                   {"MFPNIDParent", PVKey(MyMF.MFPNIDParent)},
                                   {"MFQty", MyMF.MFMakeCount}}));
    // Only the flag changes: the part's sources stay as they are.
    PVUpdate(Data, Data.PNTable, QStringLiteral("PNID"), child, {{"PNMadeFrom", true}});
  });
}
