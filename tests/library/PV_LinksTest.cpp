/*
 * Tests decal defaults and the decal table, file and datasheet links, sort-code lookups, error
 * flags, preferences and emptying a table. The table-driven tests reset PN for each case under
 * SCOPED_TRACE, so each expected value depends on that case alone. The error-flag checks call
 * FindPN first and then call ErrorFlagGet and ErrorFlagSet without a part argument, so they act on
 * the part most recently found.
 */
#include "PV_Links.h"

#include "PVFixture.h"
#include "PartLookup.h"

#include <QDir>

namespace {

using PVLinksTest = PVFixture;

// DecalDefault rewrites PNUser7 only for a QV part whose value is UNASSIGNED followed by the given
// package, in any letter case. The result uses the caller's spelling, so "UNASSIGNED sot-23"
// becomes "\"SOT23\"  \"SOT-23\"", with two spaces between the fields.
TEST_F(PVLinksTest, DecalDefaultGivesComponentPartsOfThePackageWithoutDecalOne) {
  struct TCase {
    const char *Type, *User7, *Pack, *Decal, *After;
  };
  // The unchanged rows cover a missing package field, a decal already set, another package, a PL
  // part, a package or decal of "unassigned" in any case, and an empty decal.
  const TCase cases[] = {
      {"QV", "", "0603", "R0603", ""},                           // no package
      {"QV", "UNASSIGNED", "0603", "R0603", "UNASSIGNED"},       // the single field: no package
      {"QV", "\"unassigned\" \"0603\"", "0603", "R0603", "\"R0603\"  \"0603\""},
      {"QV", "UNASSIGNED 0603", "0603", "R0603", "\"R0603\"  \"0603\""},
      {"QV", "UNASSIGNED sot-23", "SOT-23", "SOT23", "\"SOT23\"  \"SOT-23\""}, // any letter case
      {"QV", "C0603 0603", "0603", "R0603", "C0603 0603"},       // a decal already set stays
      {"QV", "UNASSIGNED 0805", "0603", "R0603", "UNASSIGNED 0805"},
      {"PL", "UNASSIGNED 0603", "0603", "R0603", "UNASSIGNED 0603"},
      {"QV", "UNASSIGNED 0603", "Unassigned", "R0603", "UNASSIGNED 0603"},
      {"QV", "UNASSIGNED 0603", "0603", "unassigned", "UNASSIGNED 0603"},
      {"QV", "UNASSIGNED 0603", "0603", "", "UNASSIGNED 0603"},
  };
  Connect();
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " [" + c.User7 + "] " + c.Pack + " " + c.Decal);
    // Single quotes in PNUser7 are doubled so that the value forms a valid SQL literal.
    Sql(QStringLiteral("DELETE FROM PN; INSERT INTO PN (PNID, PNType, PNPartNumber, PNUser7) VALUES (1, '%1', 'P', '%2')")
            .arg(c.Type, QString(c.User7).replace("'", "''")));
    DecalDefault(data_, c.Pack, c.Decal);
    EXPECT_EQ(Value("SELECT ifnull(PNUser7, '') FROM PN").toString(), c.After);
  }
}

TEST_F(PVLinksTest, DecalTableKeepsOneRowPerPackage) {
  Connect();
  // Packages match regardless of case. The second save replaces row 1 with row 2 and takes the new
  // spelling "sot-23", and an empty decal stores no row.
  DecalSave(data_, "SOT-23", "SOT23");
  DecalSave(data_, "sot-23", "SOT23_NEW");
  DecalSave(data_, "0603", "sot23_new");
  DecalSave(data_, "0805", "");
  EXPECT_EQ(Rows("Decal"), QStringList({"2|sot-23|SOT23_NEW", "3|0603|sot23_new"}));
  QString decal;
  EXPECT_TRUE(FindDecal_OK(data_, "SOT-23", decal));
  EXPECT_EQ(decal, "SOT23_NEW");
  EXPECT_FALSE(FindDecal_OK(data_, "0805", decal));
  EXPECT_EQ(decal, "");
  QStringList decals;
  // "SOT23_NEW" and "sot23_new" come out of DecalList as a single entry.
  DecalList(data_, decals);
  EXPECT_EQ(decals, QStringList{"SOT23_NEW"});
  // An 81-character package throws EDataError and adds no row.
  EXPECT_THROW(DecalSave(data_, QString(81, u'P'), "X"), EDataError);
  EXPECT_EQ(Count("Decal"), 2);
}

// Each list entry is a FILID, file name, notes and an update mark.
TEST_F(PVLinksTest, FileURLSaveStoresChangesAndKeepsOnlyStoredLinks) {
  Sql("INSERT INTO FIL (FILID, FILPNID, FILFileName, FILNotes) VALUES (10, 5, 'a.pdf', 'A'), (11, 5, 'b.pdf', 'B'),"
      " (12, 6, 'other.pdf', 'O');");
  Connect();
  TPVFileURLList list;
  FileURLGet(data_, 5, list);
  ASSERT_EQ(list.size(), 2u);
  list[0].FileName = "a2.pdf"; // changed and marked
  list[0].Update = true;
  list[1].FileName.clear(); // both texts emptied: deleted
  list[1].Notes.clear();
  list.push_back({12, "stolen.pdf", "", true});  // another part's row: dropped
  list.push_back({0, "new.pdf", "N", true});     // stored
  list.push_back({0, "unmarked.pdf", "", false}); // not marked: dropped
  list.push_back({0, "", "", true});             // nothing to store: dropped
  FileURLSave(data_, 5, list);
  // Row 10 is rewritten and row 11 is deleted. Row 12 belongs to part 6 and is left alone, and the
  // new row takes FILID 13.
  EXPECT_EQ(Rows("FIL", "FILID >= 10"), QStringList({"10|5|a2.pdf|A", "12|6|other.pdf|O", "13|5|new.pdf|N"}));
  // Afterwards the list holds only the stored rows with their FILIDs, and the update marks are
  // cleared.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].FILID, 10u);
  EXPECT_FALSE(list[0].Update);
  EXPECT_EQ(list[1].FILID, 13u);
  FileURLGet(data_, 0, list);
  EXPECT_TRUE(list.empty());
}

// Twelve links are seeded for part 9, 110-0001, and each carries its part number and PNID. A part
// without links and an unknown number both give false.
TEST_F(PVLinksTest, DatasheetLinksAreFoundAndAddedOncePerPath) {
  for (int i = 0; i < 12; ++i)
    Sql(QStringLiteral("INSERT INTO FIL (FILPNID, FILFileName, FILNotes) VALUES (9, 'ds%1.pdf', 'sheet %1')").arg(i));
  Connect();
  TPVDSLinkArray links;
  ASSERT_TRUE(FindDS(data_, "110-0001", links));
  ASSERT_EQ(links.size(), 12u);
  EXPECT_EQ(links[11].FileName, "ds11.pdf");
  EXPECT_EQ(links[11].Desc, "sheet 11");
  EXPECT_EQ(links[11].PartNum, "110-0001");
  EXPECT_EQ(links[11].PNID, 9u);
  EXPECT_FALSE(FindDS(data_, "100-0001", links));
  EXPECT_FALSE(FindDS(data_, "no-such", links));

  // Paths are compared regardless of case. "datasheets/res.PDF" and "RES.PDF" are duplicates, and
  // they still return true without adding rows. Empty notes take the file's name from the path, so
  // "Datasheets/RES.pdf" gets "RES.pdf".
  EXPECT_TRUE(SaveDS(data_, "100-0001", "Datasheets/RES.pdf", ""));
  EXPECT_TRUE(SaveDS(data_, "100-0001", "datasheets/res.PDF", "again"));
  EXPECT_TRUE(SaveDS(data_, "100-0001", "C:\\Tarnwick\\Data\\res.pdf", ""));
  EXPECT_TRUE(SaveDS(data_, "100-0001", "res.pdf", "bare"));
  EXPECT_TRUE(SaveDS(data_, "100-0001", "RES.PDF", "bare again"));
  EXPECT_FALSE(SaveDS(data_, "no-such", "x.pdf", ""));
  EXPECT_EQ(Rows("FIL", "FILPNID = 1"),
            QStringList({"15|1|Datasheets/RES.pdf|RES.pdf", "16|1|C:\\Tarnwick\\Data\\res.pdf|res.pdf",
                         "17|1|res.pdf|bare"}));
}

TEST_F(PVLinksTest, SortCodesAndDescriptionsFindPartNumbers) {
  Connect();
  TPVPNumberList found;
  // Type and value must match the stored sort code exactly, letter case included. The description
  // is trimmed and matched regardless of case, but the test expects nothing from it when the type
  // is empty.
  FindSortCodes(data_, "RES", "10K", "", found);
  EXPECT_EQ(found, TPVPNumberList{"100-0001"});
  FindSortCodes(data_, "res", "10k", "", found); // the wanted code is taken as given
  EXPECT_TRUE(found.empty());
  FindSortCodes(data_, "X", "Y", " cap cer 22pf 50v c0g 0402 ", found);
  EXPECT_EQ(found, TPVPNumberList{"110-0004"});
  FindSortCodes(data_, "", "10K", "CAP CER 22PF 50V C0G 0402", found);
  EXPECT_TRUE(found.empty());
  // SortCodeExists compares the whole code, letter case included.
  EXPECT_TRUE(SortCodeExists(data_, "RES|10K|A1"));
  EXPECT_FALSE(SortCodeExists(data_, "res|10k|a1"));
}

TEST_F(PVLinksTest, ErrorFlagsOfTheCurrentPart) {
  // 100-0002 gets a second link; only that one has price breaks.
  Sql("DELETE FROM COST WHERE COSTLNKID = 2;"
      "INSERT INTO LNK (LNKID, LNKPNID, LNKSUID, LNKVendorPN) VALUES (60, 2, 2, 'CD-4K7');"
      "INSERT INTO COST (COSTLNKID, COSTAtQty, COSTCost) VALUES (60, 1, 10);"
      "UPDATE PN SET PNUser9 = 'Jobs/PCBA' WHERE PNID = 39;"
      "INSERT INTO PN (PNID, PNType, PNPartNumber) VALUES (40, 'QV', 'NO-PRICE');");
  // Link 2 loses its price breaks, and part 2 gets a second link, 60, that has one. Part 2
  // therefore reads 0, while the new QV part NO-PRICE, with no breaks, reads 1.
  Connect();
  QDir(home_.Path()).mkpath("Jobs/PCBA");
  const QString jobs = home_.Path() + "/";
  TPVPNRec rec;
  struct TCase {
    const char *PartNum;
    QString JobDir;
    int32_t Flags;
  };
  // List 900-0101 reads 0 when its job folder, Jobs/PCBA, exists under the given directory, and 2
  // when it does not.
  for (const TCase &c : {TCase{"100-0002", jobs, 0}, TCase{"NO-PRICE", jobs, 1}, TCase{"900-0101", jobs, 0},
                         TCase{"900-0101", jobs + "Elsewhere/", 2}}) {
    SCOPED_TRACE(c.PartNum);
    ASSERT_TRUE(FindPN(data_, c.PartNum, rec));
    EXPECT_EQ(ErrorFlagGet(data_, c.JobDir), c.Flags);
  }

  // The two lowest bits are the flags; higher ones are kept.
  struct TSet {
    const char *Stored;
    int32_t Flags;
    const char *After;
  };
  // Stored "6" is binary 110; setting flags 1 keeps bit 2 and gives 101, "5". Text that is not a
  // number counts as 0, so "abc" becomes "1".
  for (const TSet &s : {TSet{"6", 1, "5"}, TSet{"abc", 1, "1"}, TSet{"3", 3, "3"}, TSet{"", 2, "2"}}) {
    SCOPED_TRACE(s.Stored);
    Sql(QStringLiteral("UPDATE PN SET PNUser4 = '%1' WHERE PNID = 40").arg(s.Stored));
    ASSERT_TRUE(FindPN(data_, "NO-PRICE", rec));
    ErrorFlagSet(data_, s.Flags);
    EXPECT_EQ(Value("SELECT PNUser4 FROM PN WHERE PNID = 40").toString(), s.After);
  }
}

TEST_F(PVLinksTest, PreferencesAndEmptyingATable) {
  Connect();
  TPVPrefRec prefs;
  prefs.PNumFormat = "stale";
  // With no stored row, PrefGet clears the stale format rather than leaving it.
  PrefGet(data_, prefs);
  EXPECT_EQ(prefs.PNumFormat, "");
  prefs.PNumFormat = "HLV- 3 - 3";
  PrefSave(data_, prefs);
  prefs.PNumFormat = "QV- 3 - 3 - 3";
  PrefSave(data_, prefs);
  // Two saves leave a single HPREF row under its key, holding the later format.
  EXPECT_EQ(Count("HPREF", "GPREFKey = 'Quorvel'"), 1);
  PrefGet(data_, prefs);
  EXPECT_EQ(prefs.PNumFormat, "QV- 3 - 3 - 3");

  EXPECT_TRUE(data_.COSTTable->Active());
  // EmptyTable deletes every COST row and leaves the table open at Eof; LNK keeps its 41 rows.
  EmptyTable(data_, data_.COSTTable);
  EXPECT_EQ(Count("COST"), 0);
  EXPECT_TRUE(data_.COSTTable->Active());
  EXPECT_TRUE(data_.COSTTable->Eof());
  EXPECT_EQ(Count("LNK"), 41);
  // The package library's table is not emptied through the parts database.
  EXPECT_THROW(EmptyTable(data_, data_.PackTable), EDataError);
}

} // namespace
