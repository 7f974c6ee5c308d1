/*
 * Exercises the parts-list and kit functions against the fixture's database. The functions covered
 * are reading and saving parts lists, building kit items from a list, saving, finding and deleting
 * kits with drawn bar codes, removing orphaned kit items, and writing made-from records. Most
 * tests seed extra rows with Sql, then call Connect before using data_. Tests that expect no
 * writes compare a Snapshot taken before the call with one taken after. Bar codes come from the
 * fixture's draws_ queue, or from a random source installed with SetPVEnvironment.
 */
#include "PV_Kits.h"

#include "PVFixture.h"
#include "PV_Labels.h"

namespace {

using PVKitsTest = PVFixture;

// Fills only the fields that SavePL_OK is fed in these tests; description, revision and PNID keep
// their defaults.
TPVPartListRec Entry(const QString &partNum, int item, int qty, const QString &refDes = QString()) {
  TPVPartListRec e;
  e.PNPartNum = partNum;
  e.PLItem = item;
  e.PLQty = qty;
  e.PLRefDes = refDes;
  return e;
}

// Flattens each entry to "item part xqty", so item 1 of UNASSIGNED with quantity 5 becomes "1
// UNASSIGNED x5". A whole list, including its order, is then checked in one comparison.
QStringList Items(const TPVPartList &list) {
  QStringList items;
  for (const TPVPartListRec &e : list)
    items << QStringLiteral("%1 %2 x%3").arg(e.PLItem).arg(e.PNPartNum).arg(e.PLQty);
  return items;
}

TEST_F(PVKitsTest, FindPLReadsTheListSortedByItemKeepingEqualItemsInOrder) {
  // The rows go in out of item order, and three of them share item 2, so the read has to sort by
  // PLItem while keeping ties in part-ID order. Part 99 has no PN row.
  Sql("INSERT INTO PN (PNID, PNType, PNPartNumber) VALUES (40, 'PL', '900-0102');"
      "INSERT INTO PL (PLListID, PLPartID, PLItem, PLQty, PLRefMemo) VALUES (40, 3, 2, 1, 'R9'),"
      " (40, 99, 1, 5, NULL), (40, 2, 2, 2, 'R8'), (40, 1, 2, 3, 'R7');");
  Connect();
  TPVPartList list;
  ASSERT_TRUE(FindPL(data_, "900-0102", list));
  // In (list, part) order 1, 2, 3, 99; sorted by item, equal items keep it.
  EXPECT_EQ(Items(list), QStringList({"1 UNASSIGNED x5", "2 100-0001 x3", "2 100-0002 x2", "2 100-0003 x1"}));
  // The row whose part has no PN row is kept and read back as UNASSIGNED with description None,
  // rather than being dropped.
  EXPECT_EQ(list[0].PNDesc, "None");
  EXPECT_EQ(list[1].PNDesc, "RES 10K 1% 0603 THICK FILM 1/10W");
  EXPECT_EQ(list[1].PLRefDes, "R7");
  EXPECT_EQ(list[1].PNRevision, "A");

  ASSERT_TRUE(FindPL(data_, "900-0101", list));
  EXPECT_EQ(list.size(), 8u);
  // A component part number is not a list: the call returns false and empties the output, so no
  // earlier result is left behind.
  EXPECT_FALSE(FindPL(data_, "100-0001", list));
  EXPECT_TRUE(list.empty());
  // With its rows deleted, the list is still found: the call returns true with an empty output.
  Sql("DELETE FROM PL WHERE PLListID = 40");
  EXPECT_TRUE(FindPL(data_, "900-0102", list));
  EXPECT_TRUE(list.empty());
}

TEST_F(PVKitsTest, SavePL_OKWritesRowsAndOneSubListRowPerSubList) {
  Sql("INSERT INTO PN (PNID, PNType, PNPartNumber) VALUES (40, 'CAT', 'CAT-1')");
  Connect();
  // The entries include a catalogue part twice, once as "cat-1", and a part number with no PN row.
  // The expected rows show that the unknown one is dropped and that the lower-case one matches
  // PNID 40.
  TPVPartList entries{Entry("100-0001", 1, 4, "R1 R2 R3 R4"), Entry("CAT-1", 2, 1), Entry("no-such", 3, 1),
                      Entry("cat-1", 4, 2)};
  // A component part cannot become a list.
  auto before = Snapshot();
  // A component number and an empty number are both refused before anything is written, so the
  // snapshot is unchanged.
  EXPECT_FALSE(SavePL_OK(data_, "100-0001", "", entries));
  EXPECT_FALSE(SavePL_OK(data_, "", "", entries));
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());

  // The third argument lands in PNUser6 and the number is stored upper-cased. The new list takes
  // PNID 41, one past the seeded part 40.
  ASSERT_TRUE(SavePL_OK(data_, "new-list", "PCB|MAIN|A1", entries));
  const QString pnid = Value("SELECT PNID FROM PN WHERE PNPartNumber = 'NEW-LIST'").toString();
  EXPECT_EQ(Value("SELECT PNType || '|' || PNTitle || '|' || PNStatus || '|' || PNUser6 || '|' || "
                  "ifnull(PNUser7, '~') FROM PN WHERE PNID = " + pnid)
                .toString(),
            "PL|New List For NEW-LIST|U|PCB|MAIN|A1|~");
  // Items 2 and 4 both point at part 40, yet PLL gets a single row for that sub-list. A null
  // reference memo shows as "~".
  EXPECT_EQ(Rows("PL", "PLListID = " + pnid),
            QStringList({"9|41|1|1|4|R1 R2 R3 R4|0", "10|41|40|2|1|~|0", "11|41|40|4|2|~|0"}));
  EXPECT_EQ(Rows("PLL"), QStringList{"41|40|2|3"});

  // Saved again: the rows are replaced, not added.
  entries.resize(1);
  // A second save replaces the list's rows and clears its PLL row. The empty third argument leaves
  // the stored PNUser6 as it was.
  ASSERT_TRUE(SavePL_OK(data_, "NEW-LIST", "", entries));
  EXPECT_EQ(Count("PL", "PLListID = " + pnid), 1);
  EXPECT_EQ(Count("PLL"), 0);
  EXPECT_EQ(Value("SELECT PNUser6 FROM PN WHERE PNID = " + pnid).toString(), "PCB|MAIN|A1");
}

// With BuildQty 5, each quantity is multiplied: R1 R2 is 2 x 5 = 10, R3 is 1 x 5 = 5 and the
// capacitors are 3 x 5 = 15. Items sort by SortCode, and within RES "4.7K" precedes "10K" by
// value, although as text "10K" sorts first.
TEST_F(PVKitsTest, KitListSortsValuesByMagnitudeWithinTheirType) {
  // 100-0001 RES 10K, 100-0002 RES 4.7K, 130-0001 TRN NPN, 110-0001 CAP 0.1UF.
  Sql("INSERT INTO PN (PNID, PNType, PNPartNumber, PNRevision) VALUES (40, 'PL', 'KIT-1', 'A');"
      "INSERT INTO PL (PLListID, PLPartID, PLItem, PLQty, PLRefMemo) VALUES (40, 1, 1, 2, 'R1 R2'),"
      " (40, 2, 2, 1, 'R3'), (40, 21, 3, 1, 'Q1'), (40, 9, 4, 3, 'C1 C2 C3');");
  Connect();
  TPVKitLRec kit;
  kit.PNID = 40;
  kit.BuildQty = 5;
  kit.CreatedBy = "planner";
  const auto before = Snapshot();
  ASSERT_TRUE(KitListCreate_OK(data_, kit));
  // KitListCreate_OK only fills the record; the database is unchanged.
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  QStringList items;
  for (const TPVKitIRec &i : kit.Items)
    items << QStringLiteral("%1 x%2 %3").arg(i.SortCode).arg(i.Qty).arg(i.RefDes);
  EXPECT_EQ(items, QStringList({"CAP|0.1UF x15 C1 C2 C3", "RES|4.7K x5 R3", "RES|10K x10 R1 R2", "TRN|NPN x5 Q1"}));
  // CreatedBy is copied from the kit, the date is the fixture's clock, and PartRev comes from the
  // list's revision A.
  EXPECT_EQ(kit.Items[0].CreatedBy, "planner");
  EXPECT_DOUBLE_EQ(kit.Items[0].CreateDate, DateTimeToDataTime(now_));
  EXPECT_EQ(kit.Items[0].PartRev, "A");

  // A row whose part is gone makes no kit.
  Sql("INSERT INTO PL (PLListID, PLPartID, PLItem, PLQty) VALUES (40, 99, 5, 1)");
  // Once a row points at the missing part 99, creation fails and the copy's items keep the count
  // they had. A zero build quantity on top of that also gives false.
  TPVKitLRec broken = kit;
  EXPECT_FALSE(KitListCreate_OK(data_, broken));
  EXPECT_EQ(broken.Items.size(), kit.Items.size());
  broken.BuildQty = 0;
  EXPECT_FALSE(KitListCreate_OK(data_, broken));
}

// Builds a kit for list 39, revision B, release 1. Its items have PNIDs 1..n, quantities 10, 20,
// 30 and tray positions A1, A2 and so on. KLID and all bar codes are left for KitSave.
TPVKitLRec Kit(int items) {
  TPVKitLRec kit;
  kit.PNID = 39;
  kit.Revision = "B";
  kit.Release = 1;
  kit.BuildQty = 10;
  kit.Location = "SHELF 4";
  for (int i = 0; i < items; ++i) {
    TPVKitIRec item;
    item.PNID = i + 1;
    item.Qty = 10 * (i + 1);
    item.TrayPos = QStringLiteral("A%1").arg(i + 1);
    item.SortCode = "RES|10K";
    kit.Items.push_back(item);
  }
  return kit;
}

// Each case breaks one required value, including PNID 99, which has no part. KitSave must leave
// KLID at 0 and write nothing.
TEST_F(PVKitsTest, KitSaveChecksTheKitAndEveryItemFirst) {
  Connect();
  const std::vector<std::pair<const char *, std::function<void(TPVKitLRec &)>>> cases{
      {"no parts list", [](TPVKitLRec &k) { k.PNID = 0; }},
      {"no revision", [](TPVKitLRec &k) { k.Revision.clear(); }},
      {"no release", [](TPVKitLRec &k) { k.Release = 0; }},
      {"no build quantity", [](TPVKitLRec &k) { k.BuildQty = -1; }},
      {"unknown parts list", [](TPVKitLRec &k) { k.PNID = 99; }},
      {"item without part", [](TPVKitLRec &k) { k.Items[1].PNID = 0; }},
      {"item of a deleted part", [](TPVKitLRec &k) { k.Items[1].PNID = 99; }},
  };
  // The snapshot is taken once, outside the loop, so each case also shows that the earlier cases
  // left no rows behind.
  const auto before = Snapshot();
  for (const auto &[name, change] : cases) {
    SCOPED_TRACE(name);
    TPVKitLRec kit = Kit(3);
    change(kit);
    KitSave(data_, kit);
    EXPECT_EQ(kit.KLID, 0);
    EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  }
}

TEST_F(PVKitsTest, ASecondSaveReplacesTheKitAndAFailedOneKeepsIt) {
  Connect();
  TPVKitLRec kit = Kit(3);
  // 1000 is rejected as too low and no code is taken from it. The kit gets 20002, and the three
  // items get 30003, 40004 and 50005 in item order.
  draws_ = {1000, 20002, 30003, 40004, 50005};
  KitSave(data_, kit);
  EXPECT_EQ(kit.KLID, 1);
  EXPECT_EQ(kit.BCode, "0000020002"); // 1000 is below the range
  EXPECT_EQ(kit.CreatedBy, "tester");
  ASSERT_EQ(Rows("KitL").size(), 1u);
  // Fields 0 to 6 are compared, field 7 is skipped, and field 8 holds the fixture's user "tester".
  EXPECT_EQ(Rows("KitL").front().section('|', 0, 6), "1|39|B|1|0000020002|10|SHELF 4");
  EXPECT_EQ(Rows("KitL").front().section('|', 8), "tester");
  EXPECT_DOUBLE_EQ(Value("SELECT KLCreateDate FROM KitL").toDouble(), DateTimeToDataTime(now_));
  QStringList codes;
  for (const TPVKitIRec &i : kit.Items) {
    EXPECT_EQ(i.KLID, 1);
    codes << i.BCode;
  }
  EXPECT_EQ(codes, QStringList({"0000030003", "0000040004", "0000050005"}));
  // The sort code "RES|10K" appears as two fields, because Rows joins the columns with the same
  // '|'. Quantity 20 belongs to the second item.
  EXPECT_EQ(Rows("KitI", "KIID = 2").front().section('|', 0, 10),
            "2|1|2|~|A2|~|0000040004|RES|10K|20|0");

  TPVKitLRec found;
  // Finding by bar code returns the list without items, while KitListFind on PNID 39 also loads
  // the three items.
  ASSERT_TRUE(KitListRecFindbyBC(data_, "0000020002", found));
  EXPECT_TRUE(found.Items.empty());
  TPVKitListArray kits;
  KitListFind(data_, 39, kits);
  ASSERT_EQ(kits.size(), 1u);
  EXPECT_EQ(kits[0].Items.size(), 3u);
  KitItemFind(data_, 2, kits);
  ASSERT_EQ(kits.size(), 1u);
  TPVKitIRec item;
  ASSERT_TRUE(KitItemFindbyBC(data_, "0000050005", item));
  EXPECT_EQ(item.PNID, 3);
  EXPECT_TRUE(IsBarCodeInuse(data_, "0000050005"));

  // Saved again: a new kit list row, new bar codes for every item.
  draws_ = {60006, 70007, 80008};
  // The second save keeps the kit's bar code and draws only the three item codes, 60006 to 80008.
  // The old rows are replaced, so the counts stay at 1 and 3, all under KLID 2.
  KitSave(data_, kit);
  EXPECT_EQ(kit.KLID, 2);
  EXPECT_EQ(kit.BCode, "0000020002");
  EXPECT_EQ(kit.Items[2].BCode, "0000080008");
  EXPECT_EQ(Count("KitL"), 1);
  EXPECT_EQ(Count("KitI"), 3);
  EXPECT_EQ(Count("KitI", "KIKLID = 2"), 3);

  // The third bar code cannot be drawn: the old kit and the record stay.
  const auto before = Snapshot();
  const TPVKitLRec asGiven = kit;
  int drawn = 0;
  // The third draw throws, part-way through the item codes. The error must surface as EDataError,
  // with the tables and the kit record as they were before the call.
  SetPVEnvironment({[this] { return now_; }, [] { return QStringLiteral("tester"); },
                    [&drawn](int64_t, int64_t) -> int64_t {
                      if (++drawn == 3)
                        throw EDataError("random source failed");
                      return 90000 + drawn;
                    }});
  EXPECT_THROW(KitSave(data_, kit), EDataError);
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  EXPECT_EQ(kit.KLID, asGiven.KLID);
  EXPECT_EQ(kit.Items[0].BCode, asGiven.Items[0].BCode);
  EXPECT_EQ(kit.Items[0].KIID, asGiven.Items[0].KIID);
  // Called with 0, KitListFind still yields exactly one kit, the surviving KLID 2.
  KitListFind(data_, 0, kits);
  ASSERT_EQ(kits.size(), 1u);
  EXPECT_EQ(kits[0].KLID, 2);

  // Deleting kit 2 removes its list row and all its items.
  KitDelete(data_, 2);
  EXPECT_EQ(Count("KitL") + Count("KitI"), 0);
}

TEST_F(PVKitsTest, KitCleanUpDeletesItemsWithoutTheirKitList) {
  Connect();
  // One item belongs to kit 1, one points at kit 5, which does not exist, and one has a null
  // KIKLID. Only the first survives the clean-up.
  Sql("INSERT INTO KitL (KLID, KLPNID, KLRev, KLRelease, KLBCode) VALUES (1, 39, 'B', 1, '0000020001');"
      "INSERT INTO KitI (KIKLID, KIPNID, KIBCode) VALUES (1, 1, '0000030001'), (5, 2, '0000030002'),"
      " (NULL, 3, '0000030003');");
  KitCleanUp(data_);
  EXPECT_EQ(Rows("KitI").size(), 1u);
  TPVKitLRec list;
  EXPECT_TRUE(KitFindPnRevRel(data_, 39, "B", 1, list));
  EXPECT_EQ(list.KLID, 1);
  // Lookups with release -1 or KLID 0 report false.
  EXPECT_FALSE(KitFindPnRevRel(data_, 39, "B", -1, list));
  EXPECT_FALSE(KitListRecFind(data_, 0, list));
}

TEST_F(PVKitsTest, MadeFromRecordsChangeOnlyTheFlagAndLeaveLinksAlone) {
  Connect();
  const auto before = Snapshot();
  TPVMadeFromRec mf;
  mf.MFPNIDChild = 1; // 100-0001, two sources
  mf.MFPNIDParent = 2;
  // A count of -2 is written and read back as 2.
  mf.MFMakeCount = -2;
  MadeFromWrite(data_, mf);
  EXPECT_EQ(mf.MFID, 1u);
  EXPECT_EQ(mf.MFMakeCount, 2);
  // A write touches MF and sets the child's PNMadeFrom to 1. Deleting the record restores both
  // tables, and a failed read leaves MFMakeCount at -1.
  EXPECT_EQ(Changed(before, Snapshot()), QStringList({"MF", "PN"}));
  EXPECT_EQ(Value("SELECT PNMadeFrom FROM PN WHERE PNID = 1").toInt(), 1);

  TPVMadeFromRec read;
  ASSERT_TRUE(MadeFromReadOK(data_, 1, read));
  EXPECT_EQ(read.MFPNIDParent, 2u);
  EXPECT_EQ(read.MFMakeCount, 2);

  MadeFromDelete(data_, 1);
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  EXPECT_FALSE(MadeFromReadOK(data_, 1, read));
  EXPECT_EQ(read.MFMakeCount, -1);

  // Only component parts are made from others.
  mf.MFID = 0;
  // Part 39 is a list, so the write changes nothing.
  mf.MFPNIDChild = 39;
  MadeFromWrite(data_, mf);
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  // An MF row alone does not make a part made-from.
  Sql("INSERT INTO MF (MFPNIDParent, MFPNIDSub, MFQty) VALUES (2, 3, 1)");
  // An MF row exists for part 3, but its PN flag is not set, so the read still fails.
  EXPECT_FALSE(MadeFromReadOK(data_, 3, read));
}

} // namespace
