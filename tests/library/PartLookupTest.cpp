/*
 * Checks how part records are read from the sample parts database. Each test builds a fresh copy
 * of the sample into a temporary base folder. Tests that need extra rows write them by SQL
 * straight to the file before calling Connect. They then read records through FindPN, FindPNbyID
 * and LocateSources. The expected values show how stored rows become record fields: sources sorted
 * by supplier, cost breaks scaled by their unit's factor, and text fields given defaults or split
 * apart.
 */
#include "PartLookup.h"

#include "PV_DMod.h"
#include "TestSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// The sample parts database of a fresh installation, built into a temporary
// base folder, with extra rows for the cases the sample does not hold.
class PartLookupTest : public ::testing::Test {
protected:
  // Builds a new database file for every test, so rows one test adds never reach another. The
  // assertion ends the test before any lookup if the sample cannot be built.
  void SetUp() override {
    pv_ = home_.File("Data/Sample.db");
    ASSERT_TRUE(TestSupport::BuildSampleDatabase(pv_));
  }

  // Runs SQL against the file by its path, not through data_'s connection. Every test that adds
  // rows does so before Connect.
  void Sql(const QString &sql) { TestSupport::ExecSql(pv_, sql); }

  // Points data_ at the built file and opens it. Each test calls this before its first lookup.
  void Connect() {
    data_.PV_FileNameSet(pv_);
    ASSERT_TRUE(data_.PV_Connect());
  }

  // Reads one value back through data_'s open connection, to see what a lookup left in the stored
  // row.
  QVariant Value(const QString &sql) { return data_.PV6Connection.QueryValue(sql); }

  TestSupport::TempHome home_;
  QString pv_;
  TPVData data_;
};

// Supplier names in the order the record holds its sources, so an ordering check compares whole
// lists.
QStringList VendorNames(const TPVPNRec &rec) {
  QStringList names;
  for (const TPVSourceRec &s : rec.Sources)
    names << s.VendorName;
  return names;
}

TEST_F(PartLookupTest, FindPNReadsThePartAndItsSourcesSortedBySupplier) {
  Connect();
  TPVPNRec rec;
  ASSERT_TRUE(FindPN(data_, "100-0001", rec));
  EXPECT_EQ(rec.PNID, 1u);
  EXPECT_EQ(rec.PNType, "QV");
  EXPECT_EQ(rec.Desc, "RES 10K 1% 0603 THICK FILM 1/10W");
  EXPECT_EQ(rec.Decal, "R0603");
  EXPECT_EQ(rec.Package, "0603");
  EXPECT_EQ(rec.CompType, "RES");
  EXPECT_EQ(rec.CompValue, "10K");
  EXPECT_EQ(rec.EdgeCode, "A1");
  EXPECT_EQ(rec.Revision, "A");
  EXPECT_EQ(rec.OnHand, 1200);
  EXPECT_EQ(rec.Cost, 21);
  EXPECT_DOUBLE_EQ(rec.Date, 45316.375);
  EXPECT_EQ(rec.QV_PartNum, "");

  // Link 39 (Carrick) was added after link 1 (Northgate) but sorts first.
  ASSERT_EQ(VendorNames(rec), QStringList({"Carrick Distribution", "Northgate Electronics"}));
  // The supplier that sorts second is link 1. Its third cost break is the one for 5000 pieces.
  const TPVSourceRec &ng = rec.Sources[1];
  EXPECT_EQ(ng.LNKID, 1u);
  EXPECT_EQ(ng.VendID, 1u);
  EXPECT_EQ(ng.VendCode, "NGE");
  EXPECT_EQ(ng.VendorPNum, "NG-R0603-10K");
  EXPECT_EQ(ng.ManufacName, "Yorvane Passives");
  EXPECT_EQ(ng.ManufacCode, "YRV");
  EXPECT_EQ(ng.ManufacNum, "YR0603-10K0F");
  ASSERT_EQ(ng.Costs.size(), 3u);
  EXPECT_EQ(ng.Costs[2].AtQty, 5000);
  EXPECT_EQ(ng.Costs[2].Cost, 21);
  EXPECT_EQ(ng.Costs[2].COSTID, 3u);
  // Every source of this part has a multiple of 1 and no manufacturer part link.
  for (const TPVSourceRec &s : rec.Sources) {
    EXPECT_EQ(s.MultiplesOf, 1);
    EXPECT_EQ(s.ManufacPNID, 0u);
  }

  // Lookups by key give the same part.
  TPVPNRec byId;
  // A lookup by PNID fills the same record shape, with its sources sorted the same way.
  ASSERT_TRUE(FindPNbyID(data_, 26, byId));
  EXPECT_EQ(byId.PartNum, "140-0003");
  EXPECT_EQ(VendorNames(byId), QStringList({"Northgate Electronics", "Stanway Supply"}));
  EXPECT_EQ(byId.Sources[0].Costs.size(), 3u);
}

TEST_F(PartLookupTest, EmptyOrUnknownPartNumberGivesAClearedRecord) {
  Connect();
  TPVPNRec rec;
  // The record is filled first, so the checks below show that a failed lookup clears what an
  // earlier hit left.
  ASSERT_TRUE(FindPN(data_, "100-0001", rec));
  EXPECT_FALSE(FindPN(data_, "", rec));
  EXPECT_EQ(rec.PNID, 0u);
  EXPECT_TRUE(rec.Sources.empty());
  ASSERT_TRUE(FindPN(data_, "100-0001", rec));
  EXPECT_FALSE(FindPN(data_, "NO-SUCH-PART", rec));
  EXPECT_EQ(rec.PNID, 0u);
  EXPECT_TRUE(rec.Sources.empty());
  EXPECT_EQ(rec.Decal, "");
  // An unknown PNID fails the same way.
  EXPECT_FALSE(FindPNbyID(data_, 9999, rec));
}

TEST_F(PartLookupTest, SuppliersSortByCodeUnitsAndKeepLinkOrderWhenEqual) {
  // Three suppliers differ only in case. Link 203 names supplier 77, which has no SU row, and
  // links 201 and 204 share supplier 21.
  Sql("INSERT INTO SU (SUID, SUSupplier) VALUES (20, 'acme'), (21, 'Acme'), (22, 'ACME');"
      "INSERT INTO PN (PNID, PNType, PNPartNumber, PNRevision) VALUES (100, 'QV', '999-0001', 'B');"
      "INSERT INTO LNK (LNKID, LNKPNID, LNKSUID, LNKVendorPN) VALUES"
      " (200, 100, 20, 'small'), (201, 100, 21, 'first capital'), (202, 100, 22, 'capitals'),"
      " (203, 100, 77, 'no supplier row'), (204, 100, 21, 'second Acme');");
  Connect();
  TPVPNRec rec;
  ASSERT_TRUE(FindPN(data_, "999-0001", rec));
  QStringList order;
  for (const TPVSourceRec &s : rec.Sources)
    order << s.VendorPNum;
  // The link without a supplier row comes first. Capital letters sort before small ones, as code
  // units do. The two links to supplier 21 keep their link order.
  EXPECT_EQ(order,
            QStringList({"no supplier row", "capitals", "first capital", "second Acme", "small"}));
  // A source without a supplier row has zero IDs and no cost breaks.
  EXPECT_EQ(rec.Sources[0].VendID, 0u);
  EXPECT_EQ(rec.Sources[0].ManufacID, 0u);
  EXPECT_TRUE(rec.Sources[0].Costs.empty());

  // LocateSources itself keeps link order.
  TPVSourceList list;
  // LocateSources returns the links in LNKID order. The supplier sort happens later, in FindPN.
  LocateSources(data_, 100, list);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].LNKID, 200u);
  EXPECT_EQ(list[4].LNKID, 204u);
}

TEST_F(PartLookupTest, PriceBreaksFollowTheUnitFactor) {
  // Costs are stored in ten-thousandths: 25000 is 2.50.
  Sql("INSERT INTO UN (UNID, UNName, UNConvUnits) VALUES (10, 'TEN', 10), (11, 'HALF', 0.5), (12, "
      "'ZERO', 0),"
      " (13, 'EMPTY', NULL);"
      "INSERT INTO PN (PNID, PNType, PNPartNumber, PNRevision) VALUES (101, 'QV', '999-0002', 'A');"
      "INSERT INTO LNK (LNKID, LNKPNID, LNKSUID, LNKUNID) VALUES (300, 101, 1, 10), (301, 101, 1, "
      "11),"
      " (302, 101, 1, 12), (303, 101, 1, 13), (304, 101, 1, 55);"
      "INSERT INTO COST (COSTID, COSTLNKID, COSTAtQty, COSTCost) VALUES (900, 300, 5, 25000),"
      " (901, 301, 3, 10000), (902, 301, 5, 10000), (903, 301, 7, 3),"
      " (904, 302, 4, 500), (905, 303, 6, 700), (906, 304, 8, 900);");
  Connect();
  TPVPNRec rec;
  ASSERT_TRUE(FindPN(data_, "999-0002", rec));
  ASSERT_EQ(rec.Sources.size(), 5u);
  // Each break's quantity is multiplied by the factor and its cost divided by it. For factor 0.5,
  // 3 at 10000 becomes 1.5, rounded to 2, at 20000. Halves go to the even neighbour, so 2.5 gives
  // 2 and 3.5 gives 4.
  const struct {
    size_t source, brk;
    int32_t atQty;
    int64_t cost;
  } cases[] = {
      {0, 0, 50, 2500}, // factor 10: 5 at 2.50 is 50 at 0.25
      {1, 0, 2, 20000}, // factor 0.5: 1.5 rounds to 2
      {1, 1, 2, 20000}, // 2.5 rounds to 2
      {1, 2, 4, 6},     // 3.5 rounds to 4; 0.0006 exactly
      {2, 0, 4, 500},   // a factor of 0 counts as 1
      {3, 0, 6, 700},   // so does an empty one
      {4, 0, 8, 900},   // and a missing unit row
  };
  for (const auto &c : cases) {
    // Guards the indexing below, so a missing break fails the case instead of reading past the
    // list.
    ASSERT_LT(c.brk, rec.Sources[c.source].Costs.size()) << c.source;
    const TPVCostRec &b = rec.Sources[c.source].Costs[c.brk];
    EXPECT_EQ(b.AtQty, c.atQty) << c.source << "/" << c.brk;
    EXPECT_EQ(b.Cost, c.cost) << c.source << "/" << c.brk;
  }
  // Reading the breaks must leave the COST table unfiltered afterwards.
  EXPECT_FALSE(data_.COSTTable->Filtered());
}

TEST_F(PartLookupTest, RowFieldsReadAsTheProgramGivesThemMeaning) {
  QByteArray id("\xD2\x04\x00\x00\x2A", 5); // id 1234; the bytes sum to 256
  QByteArray bad("\xD2\x04\x00\x00\x2B", 5);
  // Row 110 has a NULL revision, a padded title, an empty detail, one word in PNUser7, a
  // fractional quantity and a PNUser6 in three parts. Row 112 quotes its decal and package, with
  // doubled quotes inside.
  Sql(QString(
          "INSERT INTO PN (PNID, PNType, PNPartNumber, PNRevision, PNTitle, PNDetail, PNUser7, "
          "PNUser10,"
          " PNQty, PNQty2, PNMadeFrom, PNUser6) VALUES"
          " (110, 'QV', 'X-1', NULL, '  Title  ', '', 'ONLYDECAL', '%1', 2.5, 1, 1, 'CAP_1UF_B2'),"
          " (111, 'QV', 'X-2', '', 'T', 'D', '', '%2', 0, 0, 0, ''),"
          " (112, 'QV', 'X-3', 'C', 'T', NULL, '\"MY DECAL\"  \"MY \"\"PKG\"\"\"', '', 0, 0, 0, "
          "'')")
          .arg(QString::fromLatin1(id.toBase64()), QString::fromLatin1(bad.toBase64())));
  Connect();
  TPVPNRec rec;
  ASSERT_TRUE(FindPN(data_, "X-1", rec));
  // A NULL revision reads as A. The next check shows the lookup also stored A in the row.
  EXPECT_EQ(rec.Revision, "A");
  EXPECT_EQ(Value("SELECT PNRevision FROM PN WHERE PNID = 110").toString(), "A");
  // The title is trimmed and also serves as the description when the detail is empty.
  EXPECT_EQ(rec.Title, "Title");
  EXPECT_EQ(rec.Desc, "Title");
  // A single word in PNUser7 fills both decal and package.
  EXPECT_EQ(rec.Decal, "ONLYDECAL");
  EXPECT_EQ(rec.Package, "ONLYDECAL");
  EXPECT_EQ(rec.QV_PartNum, "QV-000-001-234");
  EXPECT_EQ(rec.OnHand, 4); // 3.5 to the even neighbour
  EXPECT_TRUE(rec.MadeFrom);
  // PNUser6 splits at its underscores into type, value and edge code.
  EXPECT_EQ(rec.CompType, "CAP");
  EXPECT_EQ(rec.CompValue, "1UF");
  EXPECT_EQ(rec.EdgeCode, "B2");

  ASSERT_TRUE(FindPN(data_, "X-2", rec));
  // With no decal text, both decal and package become UNASSIGNED.
  EXPECT_EQ(rec.Decal, "UNASSIGNED");
  EXPECT_EQ(rec.Package, "UNASSIGNED");
  // The ID with the bad check gives no QV number, yet its raw text stays in QVID_Str.
  EXPECT_EQ(rec.QV_PartNum, "");
  EXPECT_FALSE(rec.QVID_Str.isEmpty());
  EXPECT_EQ(rec.Revision, "A");

  ASSERT_TRUE(FindPN(data_, "X-3", rec));
  // Quoted fields are read CSV fashion: the doubled quote inside becomes a single one.
  EXPECT_EQ(rec.Decal, "MY DECAL");
  EXPECT_EQ(rec.Package, "MY \"PKG\"");
  EXPECT_EQ(rec.Revision, "C");
}

TEST(PartIDTest, DecodesAndFormatsMasterIds) {
  const struct {
    QByteArray bytes;
    QString partNum;
  } cases[] = {
      {QByteArray(), ""},
      {QByteArray("\xD2\x04\x00\x00\x2A", 5), "QV-000-001-234"},
      {QByteArray("\xD2\x04\x00\x00\x2B", 5), ""},               // checksum off: empty record
      {QByteArray("\xFF\xFF\xFF\xFF\x04", 5), "QV-429-496-729"}, // ten digits: the first nine
  };
  for (const auto &c : cases) {
    TPVPartIDRec rec;
    // Each case encodes the bytes as base64, as the PNUser10 field stores them, before decoding.
    DecodePartID(rec, QString::fromLatin1(c.bytes.toBase64()));
    EXPECT_EQ(PartIDToPartNum(rec), c.partNum) << c.bytes.toHex().constData();
  }
}

} // namespace
