/*
 * Tests TTW_Data by defining its tables with the Create* functions, then storing and reading rows
 * and checking names, fields, indexes, field widths and how keys compare by case. Each test gets a
 * fresh TTW_Data, so every table starts undefined and must be defined before rows are added. Index
 * details come from data.Connection by table name, not from the table object. Further tests check
 * that the grid sources point at their tables, that the update timer sets UpdateTick, and that
 * redefining one table leaves another table's cursor in place.
 */
#include "TW_Data.h"
#include "GlobalData.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One row per table: the name it reports, the function that defines it, which TTW_Data member
// holds it, its fields in order, its index names sorted, and the index selected after definition
// ("" for none).
struct TableCase {
  const char *name;
  void (*define)(TDataTable &);
  // Pointer to a TTW_Data member of type TDataTable*, so the loop reaches data.BOMTable and the
  // others through data.*c.table.
  TDataTable *TTW_Data::*table;
  QStringList fields;
  QStringList indexes; // sorted
  QString selected;    // index after definition
};

// Each TEST_F builds a new TTW_Data, so tables, rows and the timer start fresh in every test.
class TW_DataTest : public ::testing::Test {
protected:
  TTW_Data data;
};

TEST_F(TW_DataTest, TablesHaveTheirFieldsIndexesAndOrder) {
  const QStringList bomFields = {
      "KeyField", "RefStr", "RefType", "SortNum", "PartNum", "SCH_Value", "BOM_Value", "BOM_Part",
      "SCH_Part", "SMT_Part", "XLocation", "InXLocation", "YLocation", "InYLocation", "Rotation",
      "InRotation", "Side", "Stuffed", "InBOM", "InPCB", "InSCH", "Placed", "Desc", "Package",
      "PCBDecal", "PartType", "Status", "NodePntr", "BOMPntr", "PageNum", "PageColor"};
  const QStringList bomIndexes = {"PartNumIndx", "PositionIndx", "Primary", "RefDesIndx", "RefDesNumIndx", "TreeIndx"};
  // BOMTable and TempTable share CreateBOMTable, so both must end up with the same fields and
  // indexes.
  const std::vector<TableCase> cases = {
      {"BOMTable", CreateBOMTable, &TTW_Data::BOMTable, bomFields, bomIndexes, "RefDesIndx"},
      {"TempTable", CreateBOMTable, &TTW_Data::TempTable, bomFields, bomIndexes, "RefDesIndx"},
      {"MRPTable", CreateMRPTable, &TTW_Data::MRPTable,
       {"PartNum", "SortCode", "OldPartNum", "Package", "PCBDecal", "Desc"}, {"IndxSortCode", "Primary"}, ""},
      {"ReportTable", CreateReportTable, &TTW_Data::ReportTable,
       {"KeyField", "Find", "Count", "Description", "Ref_Des", "Type", "PartOK", "BarCode", "MarkChar",
        "Value", "Package", "PCBDecal", "Part_Number", "Stuffed", "SortCode"},
       {"FindIndx", "PartNumIndx", "Primary", "PurPartNumIndx"}, ""},
      {"LocalDecals", CreatePackageTable, &TTW_Data::LocalDecals,
       {"PackageName", "MinX", "MaxX", "MinY", "MaxY", "PinCount", "PinPitch", "PitchType", "Pin1X",
        "Pin1Y", "Outline", "Bodyline", "Pads", "Pins", "PinXY", "Desc", "UserName", "PinNameStr",
        "TimeStamp", "SMTPart", "PackData", "Status"},
       {"Primary"}, ""},
      {"UDMTable", CreateUserDecalMapTable, &TTW_Data::UDMTable, {"DecalName", "Package"}, {"PackageIndx", "Primary"}, ""},
      {"AlignTable", CreateAlignTable, &TTW_Data::AlignTable,
       {"DecalName", "XOffset", "YOffset", "Rotation"}, {"Primary"}, ""},
  };
  for (const TableCase &c : cases) {
    SCOPED_TRACE(c.name);
    TDataTable &t = *(data.*c.table);
    // The name is checked before define runs, so it must already be set when TTW_Data is
    // constructed.
    EXPECT_EQ(t.TableName(), c.name);
    c.define(t);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.FieldNames(), c.fields);
    // Index names come back in no asserted order; sorting makes the comparison with the sorted
    // expected list exact.
    QStringList indexes = data.Connection.IndexNames(c.name);
    indexes.sort();
    EXPECT_EQ(indexes, c.indexes);
    EXPECT_EQ(t.IndexName(), c.selected);
    EXPECT_EQ(t.RecordCount(), 0);
  }
  // The stored layout: widths and index options the job relies on.
  EXPECT_EQ(data.BOMTable->FieldByName("RefStr").Size(), 12);
  // Placed is expected to have the default width, unlike RefStr's explicit 12.
  EXPECT_EQ(data.BOMTable->FieldByName("Placed").Size(), DataDefaultStringSize);
  EXPECT_EQ(data.AlignTable->FieldByName("DecalName").Size(), 120);
  EXPECT_EQ(data.ReportTable->FieldByName("Ref_Des").DataType(), TDataFieldType::Memo);
  EXPECT_EQ(data.LocalDecals->FieldByName("TimeStamp").DataType(), TDataFieldType::DateTime);
  // ASSERT stops here on null so sortCode is never dereferenced; the later lookups assume the
  // index exists.
  const TDataIndexInfo *sortCode = data.Connection.FindIndex("MRPTable", "IndxSortCode");
  ASSERT_NE(sortCode, nullptr);
  EXPECT_TRUE(sortCode->CaseInsensitive);
  EXPECT_FALSE(sortCode->Unique);
  const TDataIndexInfo *tree = data.Connection.FindIndex("BOMTable", "TreeIndx");
  EXPECT_TRUE(tree->Unique);
  // The field order sets the walk order: by type, then part number, sort number, designator.
  EXPECT_EQ(tree->Fields, QStringList({"PartType", "PartNum", "SortNum", "RefStr"}));
  EXPECT_TRUE(data.Connection.FindIndex("MRPTable", "Primary")->Primary);
}

// Appends one BOM row with six fields set and posts it; Post raises EDataError when a unique index
// rejects the row.
void AddPart(TDataTable &t, const QString &ref, const QString &type, const QString &part, int sortNum,
             int x = 0, int y = 0) {
  t.Append();
  t.FieldByName("RefStr").SetAsString(ref);
  t.FieldByName("PartType").SetAsString(type);
  t.FieldByName("PartNum").SetAsString(part);
  t.FieldByName("SortNum").SetAsInteger(sortNum);
  t.FieldByName("XLocation").SetAsInteger(x);
  t.FieldByName("YLocation").SetAsInteger(y);
  t.Post();
}

TEST_F(TW_DataTest, BOMTableKeepsDesignatorsUniqueAndWalksTheTree) {
  TDataTable &t = *data.BOMTable;
  CreateBOMTable(t);
  AddPart(t, "R2", "RES", "100-1", 2, 50, 50);
  // C1 shares R2's position at 50,50 and posts without error, so PositionIndx must accept
  // duplicates.
  AddPart(t, "C1", "CAP", "200-1", 1, 50, 50); // same position: allowed
  AddPart(t, "R1", "RES", "100-1", 1);
  t.Append();
  t.FieldByName("RefStr").SetAsString("R1");
  t.FieldByName("PartNum").SetAsString("other");
  // A second R1 breaks the unique RefDesIndx; Cancel drops the pending row, so the count stays at
  // 3.
  EXPECT_THROW(t.Post(), EDataError);
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 3);

  // Walks under RefDesIndx, the index selected at definition, which gives alphabetical order.
  QStringList walk;
  for (t.First(); !t.Eof(); t.Next())
    walk << t.FieldByName("RefStr").AsString();
  EXPECT_EQ(walk, QStringList({"C1", "R1", "R2"}));
  t.SetIndexName("TreeIndx");
  walk.clear();
  for (t.First(); !t.Eof(); t.Next())
    walk << t.FieldByName("RefStr").AsString();
  // Under TreeIndx, CAP comes before RES; the two RES rows share part 100-1, so SortNum 1 (R1)
  // precedes 2 (R2).
  EXPECT_EQ(walk, QStringList({"C1", "R1", "R2"}));
  t.SetIndexName("RefDesIndx");
  EXPECT_TRUE(t.FindKey({"R2"}));
  EXPECT_FALSE(t.FindKey({"r2"})); // designators compare with case
}

TEST_F(TW_DataTest, ValuesAsWideAsTheirFieldsRoundTrip) {
  // A stored row reads back whole up to each field's width; past it a plain
  // text is cut and a key text refused (a cut key would not be found again).
  const QString ref(12, 'R'), schValue(80, 'V'), placed(DataDefaultStringSize, 'P');
  // 2000 repeats of "R1," give 6000 characters, far beyond any fixed width, which tests that a
  // memo holds them whole.
  const QString refDes = QString("R1,").repeated(2000); // memo: no width
  TDataTable &bom = *data.BOMTable;
  CreateBOMTable(bom);
  AddPart(bom, ref, "RES", "100-1", 1);
  bom.Edit();
  // Eighty-one characters go into SCH_Value; only the first 80 are expected to read back.
  bom.FieldByName("SCH_Value").SetAsString(schValue + "x");
  bom.FieldByName("Placed").SetAsString(placed + "x");
  bom.Post();
  bom.First();
  ASSERT_TRUE(bom.FindKey({ref}));
  EXPECT_EQ(bom.FieldByName("RefStr").AsString(), ref);
  EXPECT_EQ(bom.FieldByName("SCH_Value").AsString(), schValue);
  EXPECT_EQ(bom.FieldByName("Placed").AsString(), placed);
  bom.Append();
  // The refusal happens at SetAsString, before Post, for a 13-character designator.
  EXPECT_THROW(bom.FieldByName("RefStr").SetAsString(ref + "R"), EDataError);
  bom.Cancel();
  EXPECT_EQ(bom.RecordCount(), 1);

  TDataTable &align = *data.AlignTable;
  CreateAlignTable(align);
  // 60 + 1 + 59 = 120 characters, exactly the width of DecalName, so the key must be stored whole
  // and found again.
  const QString decal = QString(60, 'D') + "@" + QString(59, 'P');
  align.Append();
  align.FieldByName("DecalName").SetAsString(decal);
  align.FieldByName("XOffset").SetAsInteger(-2540);
  align.Post();
  align.SetIndexName("Primary");
  ASSERT_TRUE(align.FindKey({decal}));
  EXPECT_EQ(align.FieldByName("XOffset").AsInteger(), -2540);

  TDataTable &report = *data.ReportTable;
  CreateReportTable(report);
  report.Append();
  report.FieldByName("Ref_Des").SetAsString(refDes);
  report.Post();
  report.First();
  EXPECT_EQ(report.FieldByName("Ref_Des").AsString(), refDes);

  TDataTable &decals = *data.LocalDecals;
  CreatePackageTable(decals);
  // A time with nonzero seconds checks that TimeStamp keeps the full time, not just the date.
  const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58));
  decals.Append();
  decals.FieldByName("PackageName").SetAsString("SOIC8");
  decals.FieldByName("TimeStamp").SetAsDateTime(stamp);
  decals.Post();
  decals.SetIndexName("Primary");
  ASSERT_TRUE(decals.FindKey({"SOIC8"}));
  EXPECT_EQ(decals.FieldByName("TimeStamp").AsDateTime(), stamp);
}

// IndxSortCode and PackageIndx match keys in another case; MRPTable's Primary index does not.
TEST_F(TW_DataTest, CaseInsensitiveIndexesMatchOtherCase) {
  CreateMRPTable(*data.MRPTable);
  TDataTable &m = *data.MRPTable;
  m.Append();
  m.FieldByName("PartNum").SetAsString("QV-1");
  m.FieldByName("SortCode").SetAsString("Res|10k|A1");
  m.Post();
  m.SetIndexName("IndxSortCode");
  EXPECT_TRUE(m.FindKey({"RES|10K|A1"}));
  m.SetIndexName("Primary");
  EXPECT_FALSE(m.FindKey({"qv-1"}));

  CreateUserDecalMapTable(*data.UDMTable);
  TDataTable &u = *data.UDMTable;
  u.Append();
  u.FieldByName("DecalName").SetAsString("SO8");
  u.FieldByName("Package").SetAsString("Soic8");
  u.Post();
  u.SetIndexName("PackageIndx");
  EXPECT_TRUE(u.FindKey({"SOIC8"}));
}

// The sources are bound to their tables at construction, before definition; after one post the
// model shows one row, with DecalName in column 0.
TEST_F(TW_DataTest, GridSourcesFollowTheirTables) {
  EXPECT_EQ(data.MRPSrc->Table(), data.MRPTable);
  EXPECT_EQ(data.ReportDSource->Table(), data.ReportTable);
  EXPECT_EQ(data.UserDecMapSrc->Table(), data.UDMTable);
  CreateUserDecalMapTable(*data.UDMTable);
  data.UDMTable->Append();
  data.UDMTable->FieldByName("DecalName").SetAsString("D1");
  data.UDMTable->Post();
  EXPECT_EQ(data.UserDecMapSrc->rowCount(), 1);
  EXPECT_EQ(data.UserDecMapSrc->index(0, 0).data().toString(), "D1");
}

// The timer runs from construction at 300 ms. qWaitFor runs the event loop for up to 2000 ms until
// a tick sets the global UpdateTick, which is then cleared again.
TEST_F(TW_DataTest, TimerRaisesUpdateTick) {
  EXPECT_TRUE(data.UpdateTimer->isActive());
  EXPECT_EQ(data.UpdateTimer->interval(), 300);
  UpdateTick = false;
  EXPECT_TRUE(QTest::qWaitFor([] { return UpdateTick; }, 2000));
  UpdateTick = false;
}

} // namespace

namespace {

// Redefining MRPTable twice must not move or reset BOMTable: after Locate lands on R1, Next must
// reach R2.
TEST_F(TW_DataTest, RedefiningOneTableWhileAnotherIsWalked) {
  CreateBOMTable(*data.BOMTable);
  AddPart(*data.BOMTable, "R1", "RES", "1", 1);
  AddPart(*data.BOMTable, "R2", "RES", "1", 2);
  data.BOMTable->First();
  EXPECT_TRUE(data.BOMTable->Locate("RefStr", {"R1"}));
  EXPECT_EQ(data.BOMTable->RecordCount(), 2);
  CreateMRPTable(*data.MRPTable); // drops and recreates MRPTable
  CreateMRPTable(*data.MRPTable);
  data.BOMTable->Next();
  EXPECT_EQ(data.BOMTable->FieldByName("RefStr").AsString(), "R2");
}

} // namespace
