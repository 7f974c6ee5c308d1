#include "PV_Labels.h"

#include "PVFixture.h"

namespace {

using PVLabelsTest = PVFixture;

TEST_F(PVLabelsTest, SaveLIUpdatesOrAppendsAndStampsTheDate) {
  Connect();
  TPVLIRec li;
  li.BCode = "0000012345";
  li.StoreType = pvstReel;
  li.Quantity = 5000;
  li.CodeID = 7;
  li.CodeText = "RES 10K REEL";
  SaveLI(data_, li);
  EXPECT_DOUBLE_EQ(li.CreatedDate, DateTimeToDataTime(now_));
  EXPECT_EQ(Rows("LI").front().section('|', 0, 5), "1|0000012345|2|7|5000|RES 10K REEL");

  // The same bar code updates the row; an empty code text keeps the stored
  // one, and a stored date stays unless the item is printed remotely.
  const double first = li.CreatedDate;
  now_ = now_.addDays(1);
  li.Quantity = 4200;
  li.CodeText.clear();
  SaveLI(data_, li);
  EXPECT_EQ(Rows("LI").size(), 1u);
  TPVLIRec found;
  ASSERT_TRUE(FindLIbyBC(data_, "0000012345", found));
  EXPECT_EQ(found.Quantity, 4200);
  EXPECT_EQ(found.CodeText, "RES 10K REEL");
  EXPECT_DOUBLE_EQ(found.CreatedDate, first);
  li.RemotePrnt = true;
  SaveLI(data_, li);
  ASSERT_TRUE(FindLIbyID(data_, 1, found));
  EXPECT_DOUBLE_EQ(found.CreatedDate, DateTimeToDataTime(now_));
  EXPECT_TRUE(found.RemotePrnt);
  EXPECT_EQ(found.StoreType, pvstReel);

  // A second item of the code id; a new item without code text has none.
  TPVLIRec second;
  second.BCode = "0000012346";
  second.StoreType = pvstShelf;
  second.CodeID = 7;
  SaveLI(data_, second);
  EXPECT_EQ(Rows("LI", "LIID = 2").front().section('|', 5, 5), "~");
  TPVLIArray items;
  ASSERT_TRUE(FindLIbyCodeID(data_, 7, items));
  EXPECT_EQ(items.size(), 2u);
  EXPECT_FALSE(FindLIbyCodeID(data_, 0, items));
  EXPECT_TRUE(items.empty());

  // Nothing without a store type or bar code; an over-long code is refused.
  const auto before = Snapshot();
  data_.DoCompact = false;
  second.StoreType = pvstNone;
  SaveLI(data_, second);
  EXPECT_TRUE(data_.DoCompact);
  second.StoreType = pvstTube;
  second.BCode = "123456789012345";
  EXPECT_THROW(SaveLI(data_, second), EDataError);
  EXPECT_EQ(Changed(before, Snapshot()), QStringList());

  LIDeletebyBC(data_, "0000012346");
  EXPECT_EQ(Count("LI"), 1);
  EXPECT_FALSE(FindLIbyBC(data_, "0000012346", found));
  EXPECT_EQ(found.BCode, "");
}

TEST_F(PVLabelsTest, BarCodesAreUniqueAcrossKitListsItemsAndLabelledItems) {
  Connect();
  Sql("INSERT INTO KitL (KLID, KLPNID, KLRev, KLRelease, KLBCode) VALUES (1, 39, 'B', 1, '0000020001');"
      "INSERT INTO KitI (KIKLID, KIPNID, KIBCode) VALUES (1, 1, '0000030001');"
      "INSERT INTO LI (LIBCode, LIStoreType) VALUES ('0000040001', 1);");
  for (const char *code : {"0000020001", "0000030001", "0000040001"})
    EXPECT_TRUE(IsBarCodeInuse(data_, code)) << code;
  EXPECT_FALSE(IsBarCodeInuse(data_, "0000050001"));

  // Draws at or below 10000 and codes in use are drawn again.
  draws_ = {5000, 10000, 30001, 123456};
  EXPECT_EQ(GetNewBCode10(data_), "0000123456");
  EXPECT_TRUE(draws_.empty());
  draws_ = {2147483645};
  EXPECT_EQ(GetNewBCode10(data_), "2147483645");
}

} // namespace
