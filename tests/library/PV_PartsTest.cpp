/*
 * Tests saving component parts and parts lists, adding sources, deleting parts, searching and
 * generating part numbers. Source builds a supplier record from plain values, and SourceOf picks
 * one of a record's sources by supplier name so cases can edit it in place. TSaveCase drives the
 * table-driven SavePN_QV test. Each case runs on a fresh connection, first normalises the part
 * with one save, applies its change, saves again, then compares the names of the changed tables
 * and runs an optional Check.
 */
#include "PV_Parts.h"

#include "PVFixture.h"

#include <QDir>
#include <functional>

namespace {

using PVPartsTest = PVFixture;

// Part 100-0001 has two sources: Northgate (link 1, three price breaks)
// and Carrick (link 39, one), both of Yorvane's YR0603-10K0F.
TPVSourceRec Source(const QString &vendor, const QString &vendorPN, const QString &manf,
                    const QString &manfPN, std::vector<std::pair<int, int>> costs) {
  // Each (quantity, cost) pair becomes a price break with 0 in its first field.
  TPVSourceRec s;
  s.VendorName = vendor;
  s.VendorPNum = vendorPN;
  s.ManufacName = manf;
  s.ManufacNum = manfPN;
  for (const auto &[qty, cost] : costs)
    s.Costs.push_back({0, qty, cost});
  return s;
}

// Returns a reference, so a case changes the record itself. An absent supplier throws, so the test
// fails at once instead of editing another source.
TPVSourceRec &SourceOf(TPVPNRec &rec, const QString &vendor) {
  for (TPVSourceRec &s : rec.Sources)
    if (s.VendorName == vendor)
      return s;
  throw std::runtime_error("no such source");
}

// ChangedTables lists table names in the order Changed returns them. Check may be empty.
struct TSaveCase {
  const char *Name;
  std::function<void(TPVPNRec &)> Change;
  QStringList ChangedTables;
  std::function<void(PVFixture &, TPVPNRec &)> Check;
};

// Several cases expect the next new IDs, LNK 42, MFRPN 39 and COST 84. These only hold because
// each case starts from the seeded data, not from the writes of earlier cases. An unknown supplier
// writes nothing, and its source is removed from the record.
TEST_F(PVPartsTest, SavePN_QVMakesTheStoredSourcesThoseOfTheRecord) {
  const std::vector<TSaveCase> cases{
      {"unchanged", [](TPVPNRec &) {}, {}, {}},
      {"two equal new sources give one link",
       [](TPVPNRec &r) {
         for (int i = 0; i < 2; ++i)
           r.Sources.push_back(Source("Pellow & Sons", "PS-R0603-10K", "Brackwell Components", "BK-10K", {{10, 500}}));
       },
       {"COST", "LNK", "MFRPN"},
       [](PVFixture &f, TPVPNRec &r) {
         // Of the two equal sources only one is kept, in the tables and in the record, so the
         // record ends with three sources.
         EXPECT_EQ(r.Sources.size(), 3u);
         EXPECT_EQ(f.Rows("LNK", "LNKVendorPN = 'PS-R0603-10K'"),
                   QStringList{"42|1|3|3|39|~|PS-R0603-10K|~|~|~|1|~"});
         EXPECT_EQ(f.Rows("MFRPN", "MFRPNID = 39"), QStringList{"39|3|BK-10K"});
         EXPECT_EQ(f.Rows("COST", "COSTLNKID = 42"), QStringList{"84|42|10|500"});
       }},
      {"a manufacturer without its part number is left out",
       [](TPVPNRec &r) { r.Sources.push_back(Source("Pellow & Sons", "PS-1", "Brackwell Components", "", {})); },
       {"LNK"},
       [](PVFixture &f, TPVPNRec &r) {
         // Without a manufacturer part number, no MFRPN row is written, and the record's
         // manufacturer name is cleared to match what is stored.
         EXPECT_EQ(f.Rows("LNK", "LNKVendorPN = 'PS-1'"), QStringList{"42|1|3|~|~|~|PS-1|~|~|~|1|~"});
         EXPECT_EQ(SourceOf(r, "Pellow & Sons").ManufacName, "");
       }},
      {"a removed source loses its link and price breaks",
       [](TPVPNRec &r) { std::erase_if(r.Sources, [](const TPVSourceRec &s) { return s.LNKID == 39; }); },
       {"COST", "LNK"},
       [](PVFixture &f, TPVPNRec &) {
         // The removed Carrick link 39 loses its price break, while Northgate's three remain.
         EXPECT_EQ(f.Count("LNK", "LNKID = 39"), 0);
         EXPECT_EQ(f.Count("COST", "COSTLNKID = 39"), 0);
         EXPECT_EQ(f.Count("COST", "COSTLNKID = 1"), 3);
       }},
      {"a changed cost replaces that price break",
       [](TPVPNRec &r) { SourceOf(r, "Northgate Electronics").Costs[1].Cost = 115; },
       {"COST"},
       [](PVFixture &f, TPVPNRec &) {
         // Costs[1] is the quantity-100 break. Its old row is deleted and a new row 84 is added,
         // while rows 1 and 3 keep their IDs.
         EXPECT_EQ(f.Rows("COST", "COSTLNKID = 1"), QStringList({"1|1|1|1000", "3|1|5000|21", "84|1|100|115"}));
       }},
      {"an unknown supplier is dropped",
       [](TPVPNRec &r) { r.Sources.push_back(Source("Nobody Ltd", "NB-1", "", "", {{1, 5}})); },
       {},
       [](PVFixture &, TPVPNRec &r) { EXPECT_EQ(r.Sources.size(), 2u); }},
      {"a sort code without its cell is not written",
       [](TPVPNRec &r) {
         // With an empty edge code, the sort code is not written: EdgeCode reads back as a single
         // space and PNUser6 keeps "RES|10K|A1".
         r.CompType = "R";
         r.CompValue = "10K";
         r.EdgeCode = "";
       },
       {},
       [](PVFixture &f, TPVPNRec &r) {
         EXPECT_EQ(r.EdgeCode, " ");
         EXPECT_EQ(f.Value("SELECT PNUser6 FROM PN WHERE PNID = 1").toString(), "RES|10K|A1");
       }},
      {"a taken-over link gets the description and order multiple",
       [](TPVPNRec &r) {
         TPVSourceRec &s = SourceOf(r, "Carrick Distribution");
         s.VendorDesc = "RES 10K TAPE";
         s.MultiplesOf = 50;
       },
       {"LNK"},
       [](PVFixture &f, TPVPNRec &) {
         // Only the LNK row of the existing link 39 changes, taking the new description and
         // multiple.
         EXPECT_EQ(f.Rows("LNK", "LNKID = 39"), QStringList{"39|1|2|1|1|1|CD-0603-10K-1|RES 10K TAPE|1|900|50|1"});
       }},
      {"a part of type PL is refused",
       [](TPVPNRec &r) { r.PNType = "PL"; },
       {},
       [](PVFixture &f, TPVPNRec &) {
         EXPECT_EQ(f.messages_.Texts(), QStringList{"Only 'QV' parts can be updated here."});
       }},
      {"an unknown key is refused",
       [](TPVPNRec &r) { r.PNID = 9999; },
       {},
       [](PVFixture &f, TPVPNRec &) {
         EXPECT_EQ(f.messages_.Texts(), QStringList{"Bad PNID passed to Save PN."});
       }},
  };
  Connect();
  TPVPNRec first;
  ASSERT_TRUE(FindPN(data_, "100-0001", first));
  const auto sample = Snapshot();
  // The first save of the seeded part changes only PN, rewriting it in the form the program
  // writes.
  SavePN_QV(data_, first);
  // The first save writes the part's columns in the program's form only.
  EXPECT_EQ(Changed(sample, Snapshot()), QStringList{"PN"});
  EXPECT_EQ(Rows("PN", "PNID = 1"),
            QStringList{"1|QV|100-0001|A|RES 10K 1% 0603|THICK FILM 1/10W|45316.375|R|1200.0|0.0|21|0|~|~|~|0|~|"
                        "RES|10K|A1|\"R0603\"  \"0603\"|~|~|~"});
  int n = 0;
  for (const TSaveCase &c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(Reconnect(QStringLiteral("Case%1").arg(++n)));
    TPVPNRec rec;
    ASSERT_TRUE(FindPN(data_, "100-0001", rec));
    // This normalising save, and the re-read after it, keep that rewrite out of the snapshot, so
    // only the case's own change is counted.
    SavePN_QV(data_, rec);
    ASSERT_TRUE(FindPN(data_, "100-0001", rec));
    const auto before = Snapshot();
    messages_.Clear();
    data_.DoCompact = false;
    c.Change(rec);
    SavePN_QV(data_, rec);
    EXPECT_EQ(Changed(before, Snapshot()), c.ChangedTables);
    // Every case, including the refused ones, expects the save to set DoCompact again.
    EXPECT_TRUE(data_.DoCompact);
    if (c.Check)
      c.Check(*this, rec);
  }
}

TEST_F(PVPartsTest, SavePN_QVStoresANewPartWithDefaultsAndItsType) {
  Connect();
  TPVPNRec rec;
  rec.PNType = "QV";
  rec.PartNum = "200-0001";
  // The title's surrounding spaces are trimmed. The new part takes PNID 40, status U, revision A
  // and the fixture's time, and the decal is stored with package UNASSIGNED.
  rec.Title = "  RES 47K 1% 0603 ";
  rec.Decal = "R0603";
  rec.CompType = "RES";
  rec.CompValue = "47K";
  rec.EdgeCode = "A1";
  rec.Sources.push_back(Source("Northgate Electronics", "NG-47K", "Yorvane Passives", "YR0603-47K", {{1, 900}}));
  SavePN_QV(data_, rec);
  // PNUser4 is "0", PNMadeFrom is 0, and PNDetail stays null.
  EXPECT_EQ(rec.PNID, 40u);
  EXPECT_EQ(rec.Status, "U");
  EXPECT_EQ(rec.Revision, "A");
  EXPECT_DOUBLE_EQ(rec.Date, DateTimeToDataTime(now_));
  EXPECT_DOUBLE_EQ(Value("SELECT PNDate FROM PN WHERE PNID = 40").toDouble(), rec.Date);
  EXPECT_EQ(Value("SELECT PNType || '|' || PNPartNumber || '|' || PNRevision || '|' || PNStatus || '|' || "
                  "PNTitle || '|' || PNUser6 || '|' || PNUser7 || '|' || PNUser4 || '|' || PNMadeFrom || '|' || "
                  "ifnull(PNDetail, '~') FROM PN WHERE PNID = 40")
                .toString(),
            "QV|200-0001|A|U|RES 47K 1% 0603|RES|47K|A1|\"R0603\"  \"UNASSIGNED\"|0|0|~");
  // Found again as a component part, with its source.
  TPVPNRec found;
  ASSERT_TRUE(FindPN(data_, "200-0001", found));
  EXPECT_EQ(found.PNType, "QV");
  ASSERT_EQ(found.Sources.size(), 1u);
  EXPECT_EQ(found.Sources[0].ManufacNum, "YR0603-47K");
  EXPECT_EQ(found.Sources[0].Costs.size(), 1u);
}

// The record adds a new source and changes one of Northgate's costs.
TEST_F(PVPartsTest, AFailedOrRefusedSaveLeavesDatabaseAndRecordAsTheyWere) {
  Connect();
  TPVPNRec rec;
  ASSERT_TRUE(FindPN(data_, "100-0001", rec));
  rec.Sources.push_back(Source("Pellow & Sons", "PS-NEW", "", "", {{1, 10}}));
  SourceOf(rec, "Northgate Electronics").Costs[0].Cost = 999;
  const TPVPNRec asGiven = rec;
  const auto before = Snapshot();
  // The disk fills up at the first new price break, after the part was
  // written and the changed price break deleted.
  Sql("CREATE TRIGGER full BEFORE INSERT ON COST BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  // The trigger aborts the first COST insert, after PN was written and the changed break deleted.
  // The throw must leave every table, and the record with its LNKIDs and status, as they were
  // before.
  EXPECT_THROW(SavePN_QV(data_, rec), EDataError);
  Sql("DROP TRIGGER full");
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  EXPECT_EQ(rec.Sources.size(), asGiven.Sources.size());
  EXPECT_EQ(rec.Sources[0].LNKID, asGiven.Sources[0].LNKID);
  EXPECT_EQ(rec.Status, asGiven.Status);
  // The cursors read the rows as they are.
  TPVPNRec again;
  // Reading the part again finds its two stored sources, not the three the record held.
  ASSERT_TRUE(FindPN(data_, "100-0001", again));
  EXPECT_EQ(again.Sources.size(), 2u);

  // A part number longer than its column would be cut into another one.
  rec = asGiven;
  // A 41-character number throws EDataError, and the new record's PNID stays 0.
  rec.PNID = 0;
  rec.PartNum = QString(41, u'7');
  EXPECT_THROW(SavePN_QV(data_, rec), EDataError);
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  EXPECT_EQ(rec.PNID, 0u);

  // An empty part number does nothing at all.
  data_.DoCompact = false;
  // An empty number returns before anything is done: DoCompact stays false and no message is
  // added.
  rec.PartNum.clear();
  SavePN_QV(data_, rec);
  EXPECT_FALSE(data_.DoCompact);
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

// The list's title is trimmed. PNUser4 is "0" while the job folder exists under the given home
// directory, and "2" once it points at a missing folder.
TEST_F(PVPartsTest, SavePN_PLWritesAListAndItsJobFolderFlag) {
  Connect();
  TPVPNRec rec;
  rec.PNType = "PL";
  rec.PartNum = "900-0200";
  rec.Title = " BOARD ";
  rec.JobDir = "Jobs/900-0200";
  QDir(home_.Path()).mkpath("Jobs/900-0200");
  SavePN_PL(data_, rec, home_.Path() + "/");
  EXPECT_EQ(rec.Title, "BOARD");
  EXPECT_EQ(Value("SELECT PNType || PNUser4 || PNUser9 FROM PN WHERE PNID = 40").toString(), "PL0Jobs/900-0200");
  rec.JobDir = "Jobs/missing";
  SavePN_PL(data_, rec, home_.Path() + "/");
  // PN still has 40 rows, so the second save updated the list rather than adding one.
  EXPECT_EQ(Value("SELECT PNUser4 FROM PN WHERE PNID = 40").toString(), "2");
  EXPECT_EQ(Count("PN"), 40);

  // A QV record and an unknown PNID are each refused with their own message.
  rec.PNType = "QV";
  SavePN_PL(data_, rec, QString());
  rec.PNType = "PL";
  rec.PNID = 777;
  SavePN_PL(data_, rec, QString());
  EXPECT_EQ(messages_.Texts(), QStringList({"Only 'PL' parts can be updated here.", "PNID not Found."}));
}

TEST_F(PVPartsTest, LinkPartAddsASourceOrOnlyTheMissingPriceBreaks) {
  Connect();
  TPVPNRec part;
  part.PartNum = "100-0001";
  auto before = Snapshot();

  // Only the supplier part number's letter case differs: one break is new.
  LinkPart(data_, part,
           Source("Northgate Electronics", "ng-r0603-10k", "Yorvane Passives", "YR0603-10K0F", {{100, 120}, {1000, 50}}));
  // The supplier part number differs only in letter case, so link 1 is reused. Its 100 break
  // already exists, and only the 1000 break is added, as row 84.
  EXPECT_EQ(Changed(before, Snapshot()), QStringList{"COST"});
  EXPECT_EQ(Rows("COST", "COSTLNKID = 1 AND COSTID > 83"), QStringList{"84|1|1000|50"});

  // Another manufacturer part number: a new link, MFRPN row and LIN row.
  before = Snapshot();
  TPVSourceRec other = Source("Pellow & Sons", "PS-R0603-10K", "Yorvane Passives", "YR0603-10K0J", {{1, 700}, {10, 650}});
  other.VendorDesc = "RES 10K 5%";
  other.MultiplesOf = 0;
  LinkPart(data_, part, other);
  EXPECT_EQ(Changed(before, Snapshot()), QStringList({"COST", "LIN", "LNK", "MFRPN"}));
  // A different manufacturer part number gives link 42 and MFRPN 39. Its price breaks take COST
  // rows 85 and 86.
  EXPECT_EQ(Rows("LNK", "LNKID = 42"), QStringList{"42|1|3|1|39|~|PS-R0603-10K|RES 10K 5%|1|700|1|1"});
  EXPECT_EQ(Rows("MFRPN", "MFRPNID = 39"), QStringList{"39|1|YR0603-10K0J"});
  EXPECT_EQ(Rows("COST", "COSTLNKID = 42"), QStringList({"85|42|1|700", "86|42|10|650"}));
  // One LIN row now pairs supplier 3 with manufacturer 1.
  EXPECT_EQ(Count("LIN", "LINSUID = 3 AND LINMFRID = 1"), 1);

  // A source without price breaks: no quantity, cost or COST row.
  before = Snapshot();
  LinkPart(data_, part, Source("Stanway Supply", "SW-10K", "", "", {}));
  // Without price breaks no COST row is written, and the link's quantity and cost stay null.
  EXPECT_EQ(Rows("LNK", "LNKID = 43"), QStringList{"43|1|4|~|~|~|SW-10K||~|~|1|1"});
  EXPECT_EQ(Changed(before, Snapshot()), QStringList({"LIN", "LNK"}));

  // An unknown part or supplier changes nothing.
  before = Snapshot();
  data_.DoCompact = false;
  TPVPNRec unknown;
  unknown.PartNum = "NO-SUCH";
  LinkPart(data_, unknown, Source("Northgate Electronics", "X", "", "", {{1, 1}}));
  LinkPart(data_, part, Source("Nobody Ltd", "X", "", "", {{1, 1}}));
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
  // An unknown part or supplier writes nothing, but DoCompact is still set.
  EXPECT_TRUE(data_.DoCompact);
}

TEST_F(PVPartsTest, DeletePartOfAListRemovesItsRowsAndKeepsItsSources) {
  // 900-0101 (PNID 39) is a list of eight rows; it is used in list 900-0102
  // and holds that list as a sub-list, has file links, kits and a source.
  Sql("INSERT INTO PN (PNID, PNType, PNPartNumber) VALUES (40, 'PL', '900-0102');"
      "INSERT INTO PL (PLListID, PLPartID, PLItem, PLQty) VALUES (40, 39, 1, 2), (40, 1, 2, 3);"
      "INSERT INTO PLL VALUES (40, 39, 1, 2), (39, 40, 9, 1);"
      "INSERT INTO FIL (FILPNID, FILFileName) VALUES (39, 'a.pdf'), (1, 'b.pdf');"
      "INSERT INTO LNK (LNKID, LNKPNID, LNKSUID, LNKVendorPN) VALUES (50, 39, 1, 'NG-PCBA');"
      "INSERT INTO COST (COSTLNKID, COSTAtQty, COSTCost) VALUES (50, 1, 100);"
      "INSERT INTO MF (MFPNIDParent, MFPNIDSub, MFQty) VALUES (1, 39, 1);");
  // The kits are added after Connect, with kit list 1 on part 39 and kit list 2 on list 40.
  Connect();
  Sql("INSERT INTO KitL (KLID, KLPNID, KLRev, KLRelease, KLBCode) VALUES (1, 39, 'B', 1, '0000020001'),"
      " (2, 40, 'A', 1, '0000020002');"
      "INSERT INTO KitI (KIKLID, KIPNID, KIBCode) VALUES (1, 1, '0000030001'), (2, 39, '0000030002'),"
      " (2, 1, '0000030003');");
  const auto before = Snapshot();
  DeletePart(data_, "900-0101");
  const auto after = Snapshot();
  // The part's PN, PL and FIL rows go, as do the PLL rows on both sides of it. Kit list 1 is
  // deleted, and so is item 2, which refers to part 39.
  EXPECT_EQ(Changed(before, after), QStringList({"FIL", "KitI", "KitL", "PL", "PLL", "PN"}));
  EXPECT_EQ(Count("PN", "PNID = 39"), 0);
  EXPECT_EQ(Count("PL"), 1); // 900-0102's row of part 100-0001
  EXPECT_EQ(Count("PLL"), 0);
  EXPECT_EQ(Rows("FIL", "FILPNID = 39"), QStringList());
  EXPECT_EQ(Rows("KitL"), QStringList{"2|40|A|1|0000020002|~|~|~|~"});
  // The kit items of other parts stay, also in the deleted kit list.
  EXPECT_EQ(Count("KitI"), 2);
  // The part's link, its price break and the MF row naming it are left unchanged.
  EXPECT_EQ(after.at("LNK"), before.at("LNK"));
  EXPECT_EQ(after.at("COST"), before.at("COST"));
  EXPECT_EQ(after.at("MF"), before.at("MF"));

  // An unknown number, or one that differs in case, deletes nothing.
  data_.DoCompact = false;
  // An unknown number and an empty number delete nothing and leave DoCompact false.
  DeletePart(data_, "100-000X");
  DeletePart(data_, "");
  EXPECT_FALSE(data_.DoCompact);
  // Matching is exact in letter case, so "ABC-1" does not delete "abc-1".
  Sql("INSERT INTO PN (PNType, PNPartNumber) VALUES ('QV', 'abc-1')");
  DeletePart(data_, "ABC-1");
  EXPECT_EQ(Count("PN", "PNPartNumber = 'abc-1'"), 1);
}

TEST_F(PVPartsTest, SearchesByPrefixSupplierAndManufacturerPartNumber) {
  Sql("INSERT INTO LNK (LNKPNID, LNKSUID, LNKVendorPN) VALUES (2, 1, 'NG-R0603-10K'), (1, 3, 'ng-r0603-10k');");
  Connect();
  auto numbers = [](const TPVPNList &list) {
    QStringList n;
    for (const TPVPNRec &r : list.PRecs)
      n << r.PartNum;
    return n;
  };
  TPVPNList list;
  // LocatePN returns at most the given count of numbers with the prefix, loads no sources, and
  // fills descriptions. A limit of 0, or an empty prefix, gives an empty list.
  LocatePN(data_, "100-", 5, list);
  EXPECT_EQ(numbers(list), QStringList({"100-0001", "100-0002", "100-0003", "100-0004", "100-0005"}));
  EXPECT_TRUE(list.PRecs[0].Sources.empty());
  EXPECT_EQ(list.PRecs[1].Desc, "RES 4.7K 1% 0603 THICK FILM 1/10W");
  LocatePN(data_, "110-", 25, list);
  EXPECT_EQ(list.PRecs.size(), 5u);
  LocatePN(data_, "100-", 0, list);
  EXPECT_TRUE(list.PRecs.empty());
  LocatePN(data_, "", 5, list);
  EXPECT_TRUE(list.PRecs.empty());

  auto found = [](const TPVPartList &parts) {
    QStringList n;
    for (const TPVPartListRec &p : parts)
      n << p.PNPartNum + "/" + QString::number(p.PNID);
    return n;
  };
  TPVPartList parts;
  LookUpVendPN(data_, "NG-R0603-10K", parts);
  // Supplier part numbers match regardless of case, and each matching link gives its own entry.
  // 100-0001 is listed twice: once for link 1 and once for the lower-case link to supplier 3.
  EXPECT_EQ(found(parts), QStringList({"100-0001/1", "100-0002/2", "100-0001/1"}));
  EXPECT_EQ(parts[0].PNDesc, "RES 10K 1% 0603 THICK FILM 1/10W");
  EXPECT_EQ(parts[0].PNRevision, "A");
  LookUpManfPN(data_, "YR0603-10K0F", parts);
  EXPECT_EQ(found(parts), QStringList({"100-0001/1", "100-0001/1"}));
  LookUpManfPN(data_, "", parts);
  EXPECT_TRUE(parts.empty());

  TPVPNRec sample;
  sample.Sources.push_back(Source("", "NG-C0603-104", "", "", {}));
  sample.Sources.push_back(Source("", "", "", "KSM32F048", {}));
  // Entries from MatchPart carry PNID 0. The two sources match 110-0001 by supplier number and
  // 140-0003 twice by manufacturer number.
  MatchPart(data_, sample, parts);
  EXPECT_EQ(found(parts), QStringList({"110-0001/0", "140-0003/0", "140-0003/0"}));
  EXPECT_EQ(parts[0].PNDesc, "CAP CER 0.1UF 50V X7R 0603");
  // With a part number set, the expected result lists only that part number, twice.
  sample.PartNum = "100-0002";
  MatchPart(data_, sample, parts);
  EXPECT_EQ(found(parts), QStringList({"100-0002/0", "100-0002/0"}));
  sample.Sources.clear();
  MatchPart(data_, sample, parts);
  EXPECT_TRUE(parts.empty());

  EXPECT_TRUE(PartNumExists(data_, "140-0003"));
  EXPECT_FALSE(PartNumExists(data_, "140-0099"));
  // Old part numbers are looked up in PNUser5, with letter case significant.
  Sql("UPDATE PN SET PNUser5 = 'OLD-1' WHERE PNID = 3");
  EXPECT_TRUE(OldPartNumExists(data_, "OLD-1"));
  EXPECT_FALSE(OldPartNumExists(data_, "old-1"));
}

// Only parents of type PL count, so the seeded PL row under component part 2 is ignored; the
// quantity 4 comes from list 900-0101.
TEST_F(PVPartsTest, FindWhereUsedListsOnlyPartsLists) {
  // A component part wrongly holding a PL row does not count as a list.
  Sql("INSERT INTO PL (PLListID, PLPartID, PLItem, PLQty) VALUES (2, 1, 1, 7)");
  Connect();
  TPV_WhereUsedList uses;
  FindWhereUsed(data_, "100-0001", uses);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(uses[0].PartNum, "900-0101");
  EXPECT_EQ(uses[0].Desc, "PCBA SENSOR INTERFACE REV B BUILD");
  EXPECT_EQ(uses[0].Qty, 4);
  FindWhereUsed(data_, "100-0002", uses);
  EXPECT_TRUE(uses.empty());
  FindWhereUsed(data_, "", uses);
  EXPECT_TRUE(uses.empty());
}

TEST_F(PVPartsTest, GenNewKNumberDrawsDigitsForTheFormatUntilTheNumberIsFree) {
  // This row makes HLV-123-456 taken, which the second case relies on.
  Sql("INSERT INTO PN (PNType, PNPartNumber) VALUES ('QV', 'HLV-123-456')");
  Connect();
  struct TCase {
    QString Format;
    std::deque<int64_t> Draws;
    QString Expected;
  };
  // Space-separated fields are either literal text or digit counts that are filled from draws.
  // "HLV- 3 - 3" with draws 6 to 1 gives HLV-654-321. A format needs both kinds of field. A width
  // of 15 yields ten digits, width 0 yields one, and the "," field adds nothing.
  const std::vector<TCase> cases{
      {"HLV- 3 - 3", {6, 5, 4, 3, 2, 1}, "HLV-654-321"},
      {"HLV- 3 - 3", {1, 2, 3, 4, 5, 6, 9, 9, 9, 0, 0, 0}, "HLV-999-000"}, // the first is taken
      {"", {}, ""},
      {"HLV-", {}, ""},        // a single field
      {"3 4", {}, ""},         // digit counts only
      {"AB CD", {}, ""},       // letters only
      {"X 15", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}, "X1234567890"},
      {"X 0", {7, 7}, "X7"},
      {"A , 2", {4, 2}, "A42"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Format.toStdString());
    data_.PartNumberFormat = c.Format;
    draws_ = c.Draws;
    EXPECT_EQ(GenNewKNumber(data_), c.Expected);
  }

  // Every number of the format taken: the search gives up.
  for (int i = 0; i < 10; ++i)
    Sql(QStringLiteral("INSERT INTO PN (PNType, PNPartNumber) VALUES ('QV', 'FULL-%1')").arg(i));
  data_.PartNumberFormat = "FULL- 1";
  draws_.clear();
  // With the queue empty, next_ counts the draws made. A one-digit format whose ten numbers are
  // all taken stops after GenNewKNumberDraws draws and returns an empty string.
  next_ = 0;
  EXPECT_EQ(GenNewKNumber(data_), "");
  EXPECT_EQ(next_, GenNewKNumberDraws);
}

} // namespace

namespace {

TEST_F(PVPartsTest, ConnectingAddsTheIndexOfPriceBreaksByLink) {
  Sql("DROP INDEX idxCOSTLNKID");
  Connect();
  // Connect recreates the dropped index on COSTLNKID.
  EXPECT_TRUE(data_.PV6Connection.IndexNames("COST").contains("idxCOSTLNKID", Qt::CaseInsensitive));
  EXPECT_EQ(Value("SELECT sql FROM sqlite_master WHERE name = 'idxCOSTLNKID'").toString(),
            "CREATE INDEX idxCOSTLNKID ON COST (COSTLNKID)");
}

} // namespace

namespace {

TEST_F(PVPartsTest, AnUnchangedSaveKeepsTheStoredOrderMultiple) {
  // Link 39 holds an increment of 5, and link 1 holds NULL, which reads as a MultiplesOf of 1.
  Sql("UPDATE LNK SET LNKMinIncrement = 5 WHERE LNKID = 39; UPDATE LNK SET LNKMinIncrement = NULL WHERE LNKID = 1");
  Connect();
  TPVPNRec rec;
  ASSERT_TRUE(FindPN(data_, "100-0001", rec));
  EXPECT_EQ(SourceOf(rec, "Carrick Distribution").MultiplesOf, 5);
  EXPECT_EQ(SourceOf(rec, "Northgate Electronics").MultiplesOf, 1);
  const auto before = Snapshot();
  // The save must not write that 1 back, so LNK keeps 5 and NULL.
  SavePN_QV(data_, rec);
  EXPECT_EQ(Snapshot().at("LNK"), before.at("LNK"));
}

} // namespace
