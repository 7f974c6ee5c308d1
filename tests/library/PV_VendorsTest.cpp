/*
 * Tests the supplier (SU) and manufacturer (MFR) lookups and saves against the PVFixture database,
 * going through data_ after Connect(). Lookups by name fall back to the code, and lookups by ID
 * fill the record or leave ID 0. Saves by name rename the row that OldName names, or else insert a
 * new one. Manufacturer part numbers are found only by part text and manufacturer ID together.
 */
#include "PV_Vendors.h"

#include "PVFixture.h"

namespace {

using PVVendorsTest = PVFixture;

TEST_F(PVVendorsTest, AnUnknownNameFallsBackToTheCodeTrimmedAndUpperCased) {
  // Two suppliers of one code: the first in name order counts.
  Sql("INSERT INTO SU (SUSupplier, SUCode) VALUES ('Zeller Parts', 'CRD')");
  Connect();
  struct TCase {
    const char *Name, *Code;
    uint32_t ID;
  };
  // Name matching ignores case, since both Pellow spellings give 3. The code " crd " becomes CRD
  // and gives 2, ahead of the Zeller row. An empty name, or an unknown name with an empty or
  // unknown code, gives 0, even when the code is known.
  for (const TCase &c : {TCase{"Pellow & Sons", "", 3}, TCase{"pellow & sons", "xx", 3},
                         TCase{"No Such", " crd ", 2}, TCase{"No Such", "", 0}, TCase{"", "CRD", 0},
                         TCase{"No Such", "ZZZ", 0}}) {
    SCOPED_TRACE(std::string(c.Name) + "/" + c.Code);
    TPVVendRec vend;
    // Pre-filled so that a miss has to clear Name rather than leave the old value.
    vend.Name = "stale";
    VendGetByName(data_, c.Name, c.Code, vend);
    EXPECT_EQ(vend.ID, c.ID);
    if (c.ID == 0) {
      EXPECT_EQ(vend.Name, "");
    }
  }
  TPVManfRec manf;
  // The lowercase code "hlm" finds manufacturer 6 once the name misses.
  ManfGetByName(data_, "No Such", "hlm", manf);
  EXPECT_EQ(manf.ID, 6u);
  EXPECT_EQ(manf.Name, "Halloran Magnetics");
  // A manufacturer lookup sets OldName to the name it read, while a supplier lookup leaves OldName
  // empty.
  EXPECT_EQ(manf.OldName, "Halloran Magnetics");
  EXPECT_EQ(manf.WebLink, "www.halloranmag.example");
  EXPECT_EQ(manf.Email, "sales@halloranmag.example");

  ManfGetByID(data_, 2, manf);
  EXPECT_EQ(manf.OldName, "Kestrel Semiconductor");
  TPVVendRec vend;
  VendGetByID(data_, 4, vend);
  EXPECT_EQ(vend.Name, "Stanway Supply");
  EXPECT_EQ(vend.OldName, "");
  VendGetByID(data_, 0, vend);
  EXPECT_EQ(vend.ID, 0u);
}

TEST_F(PVVendorsTest, SavingByNameRenamesThroughOldNameOrInserts) {
  Connect();
  TPVManfRec manf;
  ManfGetByName(data_, "Yorvane Passives", "", manf);
  manf.Name = "Yorvane Ltd";
  manf.Code.clear();
  // Cleared first so the check below shows that the save sets it.
  data_.DoCompact = false;
  ManfSaveByName(data_, manf);
  EXPECT_TRUE(data_.DoCompact);
  // The rename updates row 1 in place, keeping its ID and its other columns.
  EXPECT_EQ(manf.ID, 1u);
  EXPECT_EQ(Rows("MFR", "MFRID = 1"),
            QStringList{"1|Yorvane Ltd|~|14 Mill Lane, Ashford|www.yorvane.example|sales@yorvane.example"});
  // OldName still names the former row, which is gone: a second row.
  ManfSaveByName(data_, manf);
  EXPECT_EQ(manf.ID, 7u);
  EXPECT_EQ(Count("MFR", "MFRMfrName = 'Yorvane Ltd'"), 2);

  // The supplier list carries no old names: a changed name is a new row;
  // the manufacturer list does, and renames.
  TPVVendList vends;
  VendListGet(data_, vends);
  ASSERT_EQ(vends.size(), 4u);
  EXPECT_EQ(vends[0].Name, "Carrick Distribution");
  EXPECT_EQ(vends[0].OldName, "");
  vends[0].Name = "Carrick Ltd";
  VendSaveByName(data_, vends[0]);
  // With no old name to follow, the changed supplier name is inserted as row 5 and the SU table
  // grows to 5 rows.
  EXPECT_EQ(vends[0].ID, 5u);
  EXPECT_EQ(Count("SU"), 5);
  TPVManfList manfs;
  ManfListGet(data_, manfs);
  EXPECT_EQ(manfs[0].Name, "Brackwell Components");
  EXPECT_EQ(manfs[0].OldName, "Brackwell Components");
  manfs[0].Name = "Brackwell Ltd";
  ManfSaveByName(data_, manfs[0]);
  // The manufacturer keeps ID 3 through the rename, so the MFR count stays at 7.
  EXPECT_EQ(manfs[0].ID, 3u);
  EXPECT_EQ(Count("MFR"), 7);

  // An empty name saves nothing.
  const auto before = Snapshot();
  TPVVendRec empty;
  VendSaveByName(data_, empty);
  // Snapshot and Changed compare every table, so an empty list shows that no row moved.
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());
}

TEST_F(PVVendorsTest, ManufacturerPartNumberNeedsBothKeys) {
  Connect();
  TPVManfPNRec rec;
  // Manufacturer 1 matches, but manufacturer 0 and manufacturer 2 both miss and reset MFRPNID to
  // 0.
  ManfPNGetbyPN(data_, "YR0603-10K0F", 1, rec);
  EXPECT_EQ(rec.MFRPNID, 1u);
  EXPECT_EQ(rec.MFRPNMFRID, 1u);
  EXPECT_EQ(rec.MFRPNPart, "YR0603-10K0F");
  ManfPNGetbyPN(data_, "YR0603-10K0F", 0, rec);
  EXPECT_EQ(rec.MFRPNID, 0u);
  ManfPNGetbyPN(data_, "YR0603-10K0F", 2, rec);
  EXPECT_EQ(rec.MFRPNID, 0u);
}

} // namespace
