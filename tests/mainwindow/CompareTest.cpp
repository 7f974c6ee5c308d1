// Job comparison: the checks on a part found on both sides, the rules of
// design input, the merge, and the compare window over report files.
#include "Compare.h"
#include "CompareEngine.h"
#include "FileKind.h"
#include "GlobalData.h"
#include "JobFile.h"
#include "MainScrnExport.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UserInput.h"

#include <QDir>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A part with every compared field; tests change what they care about.
struct TRow {
  QString Ref = QStringLiteral("R1");
  QString PartNum = QStringLiteral("PN-1");
  QString Sch = QStringLiteral("10K"), Bom = QStringLiteral("10K");
  bool Smt = true;
  int32_t X = 100, Y = 200, Rot = 0, InX = 100, InY = 200, InRot = 0;
  QString Side = QStringLiteral("T");
  bool Stuffed = true, InBOM = true, InPCB = true, InSCH = true;
  QString Placed = QStringLiteral("U");
  QString Desc = QStringLiteral("RES 10K");
  QString Package = QStringLiteral("R0603"), Decal = QStringLiteral("R0603");
  int32_t PageNum = 0, PageColor = 0;
};

// Appends one record and fills every field a compare reads. RefType and SortNum are derived from
// the designator through RefDesPrefix and RefDesSequence, so a test that only changes Ref still
// gets matching sort fields. BOM_Part and SCH_Part are set true for every row; anything that later
// reads them otherwise was rewritten by the compare.
void Add(TDataTable &t, const TRow &r) {
  t.Append();
  // The setter writes into the table's current record, which is the one Append just opened, and
  // turns each Latin-1 field name into a QString.
  const auto set = [&t](const char *name, const QVariant &v) {
    t.FieldByName(QString::fromLatin1(name)).SetValue(v);
  };
  set("RefStr", r.Ref);
  set("RefType", RefDesPrefix(r.Ref));
  set("SortNum", RefDesSequence(r.Ref));
  set("PartNum", r.PartNum);
  set("SCH_Value", r.Sch);
  set("BOM_Value", r.Bom);
  set("BOM_Part", true);
  set("SCH_Part", true);
  set("SMT_Part", r.Smt);
  set("XLocation", r.X);
  set("YLocation", r.Y);
  set("Rotation", r.Rot);
  set("InXLocation", r.InX);
  set("InYLocation", r.InY);
  set("InRotation", r.InRot);
  set("Side", r.Side);
  set("Stuffed", r.Stuffed);
  set("InBOM", r.InBOM);
  set("InPCB", r.InPCB);
  set("InSCH", r.InSCH);
  set("Placed", r.Placed);
  set("Desc", r.Desc);
  set("Package", r.Package);
  set("PCBDecal", r.Decal);
  set("PageNum", r.PageNum);
  set("PageColor", r.PageColor);
  // Commits the record opened by Append, so it can be found with Locate and counted by
  // RecordCount.
  t.Post();
}

// Installs the fixture's own data as the global TW_Data and builds three tables. BOMTable is the
// job (the "Was" side), TempTable is the input (the "Now" side), and MRPTable is the parts
// database that Verify reads. Every test starts from empty tables.
class CompareEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    TW_Data = &data_;
    CreateBOMTable(*data_.BOMTable);
    CreateBOMTable(*data_.TempTable);
    CreateMRPTable(*data_.MRPTable);
  }
  // Clears the global pointer so nothing outside this test still points at data_ once it is
  // destroyed.
  void TearDown() override { TW_Data = nullptr; }

  // With default options every box is off: no merge, no design input, no ignores and no verify.
  // The MRP table is passed as a pointer, while the two compared tables are passed by reference.
  TCompareResult Run(const TCompareOptions &o = {}) {
    return CompareParts(*data_.BOMTable, *data_.TempTable, data_.MRPTable, o);
  }
  // Reads a field of the job, never the input, so after a merge it shows what the merge wrote.
  // "<missing>" stands for no record with that designator, which the tests use to see that a merge
  // deleted a part. Locate also moves the job table's current record.
  QString Field(const QString &ref, const char *name) {
    TDataTable &t = *data_.BOMTable;
    if (!t.Locate("RefStr", {ref}))
      return QStringLiteral("<missing>");
    return t.FieldByName(QString::fromLatin1(name)).AsString();
  }
  TDataTable &Was() { return *data_.BOMTable; }
  TDataTable &Now() { return *data_.TempTable; }

  // Owned by the fixture. TW_Data points at it only between SetUp and TearDown.
  TTW_Data data_;
};

// One difference in one field, and what it gives.
struct TCheckCase {
  // Must equal the title CompareChecks gives at the same index; the first test checks both title
  // and error flag position by position.
  const char *Title;
  bool Error;
  // Applied to a default TRow, which then becomes the only row of the input while the job keeps
  // the default row.
  std::function<void(TRow &)> Change; // on the input's row
  QString Detail;
  // A pointer to a bool member, so one loop can switch on whichever option belongs to the case
  // with `ignoring.*c.Ignore = true`.
  bool TCompareOptions::*Ignore; // the box that silences it
  const char *Field;             // where a merge shows it
  // The field's text as the merged job shows it. Booleans read back as "False" and integers as
  // their decimal text.
  QString Merged;
};

// Built once as a function-local static and kept in the order of CompareChecks. The details show a
// "~" in the input value as a blank (for example "22~K" is reported as "22 K"), while the merged
// field keeps the "~". The location and rotation cases change both the placed and the input
// coordinate together.
const std::vector<TCheckCase> &CheckCases() {
  static const std::vector<TCheckCase> cases{
      {"Changed SCH Value", true, [](TRow &r) { r.Sch = "22~K"; }, "Was: 10K   Now: 22 K",
       &TCompareOptions::IgnoreSCH, "SCH_Value", "22~K"},
      {"Bad Part Number", true, [](TRow &r) { r.PartNum = "PN~2"; }, "Was: PN-1  Now:PN 2",
       &TCompareOptions::IgnorePackDecal, "PartNum", "PN~2"},
      {"Bad PKG_TYPE", true, [](TRow &r) { r.Package = "R0805"; }, "Was: R0603  Now: R0805",
       &TCompareOptions::IgnorePackDecal, "Package", "R0805"},
      {"Changed BOM Value", false, [](TRow &r) { r.Bom = "22k"; }, "Was :10K  Now: 22k",
       &TCompareOptions::IgnoreSCH, "BOM_Value", "22k"},
      {"Changed Description", false, [](TRow &r) { r.Desc = "RES 22K"; },
       "Was: RES 10K  Now: RES 22K", &TCompareOptions::IgnoreDesc, "Desc", "RES 22K"},
      {"Different Stuffing", false, [](TRow &r) { r.Stuffed = false; },
       "Was: Stuffed   Now: Not Stuffed", &TCompareOptions::IgnoreMiscData, "Stuffed", "False"},
      {"Difference InBOM", false, [](TRow &r) { r.InBOM = false; },
       "Was: InBOM   Now: Not InBOM", &TCompareOptions::IgnoreMiscData, "InBOM", "False"},
      {"Difference InPCB", false, [](TRow &r) { r.InPCB = false; },
       "Was: InPCB   Now: Not InPCB", &TCompareOptions::IgnoreMiscData, "InPCB", "False"},
      {"Difference InSCH", false, [](TRow &r) { r.InSCH = false; },
       "Was: InSCH   Now: Not InSCH", &TCompareOptions::IgnoreMiscData, "InSCH", "False"},
      {"Side Change", false, [](TRow &r) { r.Side = "B"; }, "Part Changed Side",
       &TCompareOptions::IgnoreXYRS, "Side", "B"},
      {"Type Change", false, [](TRow &r) { r.Smt = false; }, "Was: SMT   Now: THT",
       &TCompareOptions::IgnoreMiscData, "SMT_Part", "False"},
      {"Changed PCB Decal", false, [](TRow &r) { r.Decal = "R0603W"; },
       "Was: R0603  Now: R0603W", &TCompareOptions::IgnorePackDecal, "PCBDecal", "R0603W"},
      {"Location Change", false, [](TRow &r) { r.Y = 250, r.InY = 250; }, "Change In Location",
       &TCompareOptions::IgnoreXYRS, "InYLocation", "250"},
      {"Rotation Change", false, [](TRow &r) { r.Rot = 90, r.InRot = 90; }, "Change In Rotation",
       &TCompareOptions::IgnoreXYRS, "InRotation", "90"},
      {"Plot Page Change", false, [](TRow &r) { r.PageNum = 2; }, "Change In Plot Page",
       &TCompareOptions::IgnoreMiscData, "PageNum", "2"},
      {"Plot Page Color", false, [](TRow &r) { r.PageColor = 3; }, "Change In Plot Color",
       &TCompareOptions::IgnoreMiscData, "PageColor", "3"},
      {"Change in Placed", false, [](TRow &r) { r.Placed = "HP"; },
       "Was Not Placed  Now Hand Stuffed", &TCompareOptions::IgnoreMiscData, "Placed", "HP"},
  };
  return cases;
}

// For each check, the job and the input differ only in that check's field. The test expects one
// line, in Errors or Warnings according to the check's flag, and exactly one count. Setting the
// check's own box silences it. A merge lists nothing but still counts the difference, writes the
// input's value into the job and counts one update.
TEST_F(CompareEngineTest, EachCheckGivesExactlyItsLine) {
  ASSERT_EQ(CheckCases().size(), CompareChecks().size());
  for (size_t k = 0; k < CheckCases().size(); ++k) {
    const TCheckCase &c = CheckCases()[k];
    SCOPED_TRACE(c.Title);
    EXPECT_STREQ(CompareChecks()[k].Title, c.Title);
    EXPECT_EQ(CompareChecks()[k].Error, c.Error);
    // Both tables are emptied on every pass because the merge at the end of the previous pass
    // rewrote the job.
    Was().EmptyTable();
    Now().EmptyTable();
    Add(Was(), {});
    TRow input;
    c.Change(input);
    Add(Now(), input);

    // Without Merge the job is not touched, so JobChanged stays false.
    const TCompareResult r = Run();
    const QStringList line{CompareLine("R1", c.Title, c.Detail)};
    EXPECT_EQ(r.Errors, c.Error ? line : QStringList());
    EXPECT_EQ(r.Warnings, c.Error ? QStringList() : line);
    EXPECT_EQ(r.ErrorCount + r.WarningCount, 1);
    EXPECT_FALSE(r.JobChanged);

    // A fresh options object with only this check's box set, so no other box can be the one that
    // silences the line.
    TCompareOptions ignoring;
    ignoring.*c.Ignore = true;
    const TCompareResult ignored = Run(ignoring);
    EXPECT_TRUE(ignored.Errors.isEmpty() && ignored.Warnings.isEmpty())
        << ignored.Errors.join("|").toStdString() << ignored.Warnings.join("|").toStdString();

    TCompareOptions merging;
    merging.Merge = true;
    // The job still holds the unmerged default row here, because the two runs before this one did
    // not merge.
    const TCompareResult merged = Run(merging);
    EXPECT_TRUE(merged.Errors.isEmpty() && merged.Warnings.isEmpty());
    EXPECT_EQ(merged.ErrorCount + merged.WarningCount, 1) << "merging still counts";
    EXPECT_EQ(Field("R1", c.Field), c.Merged);
    EXPECT_TRUE(merged.JobChanged);
    EXPECT_EQ(merged.Updated, 1);
    // A changed BOM value or schematic presence needs its part number chosen again.
    const bool cleared = c.Title == QString("Changed BOM Value") || c.Title == QString("Difference InSCH");
    // For the part-number case the merged number is expected. For the two cases named just above
    // the expected value is "UNASSIGNED". Every other case keeps the job's "PN-1".
    EXPECT_EQ(Field("R1", "PartNum"), cleared ? "UNASSIGNED" : c.Field == QString("PartNum") ? c.Merged : "PN-1");
  }
}

// The SCH value (an error) and the description (a warning) both differ, but only the SCH line
// appears. Once a part has shown one difference, the later checks are not reported for it.
TEST_F(CompareEngineTest, TheFirstDifferenceWins) {
  Add(Was(), {});
  // Designated initializers must name TRow's members in declaration order, which is why Sch comes
  // before Desc here and in the tests below.
  Add(Now(), {.Sch = "22K", .Desc = "RES 22K"});
  const TCompareResult r = Run();
  EXPECT_EQ(r.Errors, QStringList{CompareLine("R1", "Changed SCH Value", "Was: 10K   Now: 22K")});
  EXPECT_TRUE(r.Warnings.isEmpty());
}

// Four identical parts on each side give no lines and leave JobChanged false.
TEST_F(CompareEngineTest, AJobAgainstItselfHasNoDifferences) {
  for (const char *ref : {"R1", "R2", "C1", "U10"}) {
    Add(Was(), {.Ref = ref});
    Add(Now(), {.Ref = ref});
  }
  const TCompareResult r = Run();
  EXPECT_EQ(r.ErrorCount, 0);
  EXPECT_EQ(r.WarningCount, 0);
  // A zero count gives the "No ..." text. Any other count gives the number followed by two blanks
  // and "Error(s)" or "Warning(s)", for example 3 gives "3  Error(s)".
  EXPECT_EQ(ErrorSummary(r.ErrorCount), "No Errors");
  EXPECT_EQ(WarningSummary(r.WarningCount), "No Warnings");
  EXPECT_EQ(ErrorSummary(3), "3  Error(s)");
  EXPECT_EQ(WarningSummary(1), "1  Warning(s)");
  EXPECT_FALSE(r.JobChanged);
  // Add stored SCH_Part as true, yet after the compare R2 reads "False" while BOM_Part is still
  // "True". Even a compare without Merge rewrites this flag in the job.
  EXPECT_EQ(Field("R2", "BOM_Part"), "True");
  EXPECT_EQ(Field("R2", "SCH_Part"), "False");
}

// A job stores its designators upper-cased, a netlist keeps "Rh1": the same
// part, which the merge keeps where it was placed.
TEST_F(CompareEngineTest, DesignatorsDifferingOnlyInLetterCaseAreOnePart) {
  // "RH1" and "Rh1", and "C1" and "c1", differ only in letter case. Both pairs must match as the
  // same part: there are no new or deleted lines, the merge inserts and deletes nothing, and the
  // job keeps its own placement of RH1.
  Add(Was(), {.Ref = "RH1", .X = 1300, .Y = 1500, .Rot = 90, .Side = "B"});
  Add(Was(), {.Ref = "C1"});
  Add(Now(), {.Ref = "Rh1", .X = 1300, .Y = 1500, .Rot = 90, .Side = "B"});
  Add(Now(), {.Ref = "c1"});
  TCompareOptions o;
  TCompareResult r = Run(o);
  EXPECT_EQ(r.ErrorCount, 0);
  EXPECT_EQ(r.WarningCount, 0);
  o.Merge = true;
  r = Run(o);
  EXPECT_EQ(r.Deleted, 0);
  EXPECT_EQ(r.Inserted, 0);
  // Still two records: the lower-case input designators were neither added as new parts nor used
  // to replace the job's parts.
  EXPECT_EQ(Was().RecordCount(), 2);
  EXPECT_EQ(Field("RH1", "XLocation"), "1300");
  EXPECT_EQ(Field("RH1", "Rotation"), "90");
  EXPECT_EQ(Field("RH1", "Side"), "B");
}

// The job holds 26 letters. The input's first 21 letters in lower case still match, so the
// comparison ignores letter case and treats that prefix as the same value. Twenty letters no
// longer match. The report line starts with "R12345", so the ten-character designator "R123456789"
// is cut to six characters in the line.
TEST_F(CompareEngineTest, LongValuesAndDesignatorsAreCut) {
  const QString stored = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Add(Was(), {.Ref = "R123456789", .Sch = stored});
  Add(Now(), {.Ref = "R123456789", .Sch = stored.left(21).toLower()}); // cut on its way
  EXPECT_EQ(Run().ErrorCount, 0);
  Now().EmptyTable();
  Add(Now(), {.Ref = "R123456789", .Sch = stored.left(20)}); // too short to count
  const TCompareResult r = Run();
  ASSERT_EQ(r.Errors.size(), 1);
  EXPECT_TRUE(r.Errors[0].startsWith("R12345Changed SCH Value   Was: ")) << r.Errors[0].toStdString();
}

// Decals are compared too (ValuesAreComparedAsValuesAndDecalsAsDecals).
TEST_F(CompareEngineTest, DesignInputComparesValuesNewAndMissingPartsOnly) {
  // R1's part number, X, Placed, description and package all differ in the input. Design input
  // does not report any of them.
  Add(Was(), {.Ref = "R1"});
  // R2's value differs (1K against 2K), but the job marks R2 as not in the schematic, so the
  // changed value gives no line.
  Add(Was(), {.Ref = "R2", .Sch = "1K", .InSCH = false}); // not in the schematic
  Add(Was(), {.Ref = "R3"});                            // gone from the netlist
  Add(Was(), {.Ref = "R4", .InSCH = false});            // BOM-only, gone from the netlist
  Add(Now(), {.Ref = "R1", .PartNum = "UNASSIGNED", .X = 0, .Placed = "P", .Desc = "other",
              .Package = "UNASSIGNED"});
  Add(Now(), {.Ref = "R2", .Sch = "2K"});
  Add(Now(), {.Ref = "C9", .Bom = "CAP"});
  TCompareOptions o;
  o.DesignInput = true;
  const TCompareResult r = Run(o);
  // Only the new part C9, shown with its BOM value, and the missing R3 are listed. R4 is missing
  // as well but, being BOM-only, gives no line.
  EXPECT_EQ(r.Errors, QStringList({CompareLine("C9", "New Part", "CAP"),
                                   CompareLine("R3", "Deleted Part", " was    R3  PN-1  RES 10K")}));
  EXPECT_TRUE(r.Warnings.isEmpty());
  EXPECT_EQ(Field("R4", "BOM_Part"), "True") << "kept silently as a BOM-only part";
  EXPECT_EQ(Field("R4", "InSCH"), "False");
  // The compare ran without Merge, yet R3's BOM_Part now reads "False", and JobChanged reports
  // that the job was altered.
  EXPECT_EQ(Field("R3", "BOM_Part"), "False");
  EXPECT_TRUE(r.JobChanged);

  // A changed value of a part in the schematic: design input's own merge.
  Was().EmptyTable();
  Now().EmptyTable();
  // The job's "PN-1" must give way to the input's "UNASSIGNED", because the value changed.
  Add(Was(), {.Ref = "R1", .PartNum = "PN-1", .Sch = "10K"});
  Add(Now(), {.Ref = "R1", .PartNum = "UNASSIGNED", .Sch = "22K", .Bom = "22K", .X = 5,
              .Desc = "RES 22K", .Package = "UNASSIGNED"});
  o.Merge = true;
  o.IgnoreXYRS = true;
  Run(o);
  EXPECT_EQ(Field("R1", "SCH_Value"), "22K");
  EXPECT_EQ(Field("R1", "BOM_Value"), "22K");
  EXPECT_EQ(Field("R1", "PartNum"), "UNASSIGNED");
  EXPECT_EQ(Field("R1", "Desc"), "RES 22K");
  EXPECT_EQ(Field("R1", "XLocation"), "100") << "Ignore XYRS";
  EXPECT_EQ(Field("R1", "SCH_Part"), "True");
}

// A job compared with its saved copy: the copy holds texts as the job file
// keeps them ("_" in a description, "~" in a value read as blanks), which
// is no difference.
TEST_F(CompareEngineTest, TextsAreComparedAsTheJobFileHoldsThem) {
  Add(Was(), {.Ref = "C1", .Sch = "100n 50~V", .Bom = "100n 50~V",
              .Desc = "Capacitor 100n C_0805_2012METRIC", .Package = "C_0805", .Decal = "c0805"});
  Add(Now(), {.Ref = "C1", .Sch = "100N 50 V", .Bom = "100n 50 V",
              .Desc = "Capacitor 100n C 0805 2012METRIC", .Package = "C_0805", .Decal = "C0805"});
  const TCompareResult r = Run();
  EXPECT_EQ(r.Errors, QStringList());
  EXPECT_EQ(r.Warnings, QStringList());
  // A description that differs in what the file keeps still counts.
  Now().EmptyTable();
  // Only the footprint words of the description differ now. The warning shows the job's text with
  // its "_" and the input's text with blanks.
  Add(Now(), {.Ref = "C1", .Sch = "100N 50 V", .Bom = "100n 50 V",
              .Desc = "Capacitor 100n C 0603 1608METRIC", .Package = "C_0805", .Decal = "C0805"});
  EXPECT_EQ(Run().Warnings,
            QStringList{CompareLine("C1", "Changed Description",
                                    "Was: Capacitor 100n C_0805_2012METRIC  Now: Capacitor 100n C "
                                    "0603 1608METRIC")});
}

// A job started from a netlist before the netlist's part type was split
// holds "value@decal" as its value (the value alone as its BOM value); the
// same design read from a netlist now or from a parts list holds the value
// alone. Either way the values are compared as values and the decals as
// decals: a new decal is a decal warning, whose merge takes the decal alone
// and keeps what the user assigned; a new value is a value error.
TEST_F(CompareEngineTest, ValuesAreComparedAsValuesAndDecalsAsDecals) {
  // Each row lists both sides' SCH and BOM values and the input's decal. It then gives the lines
  // expected without a merge, and C1's part number, package, decal and SCH value after a merge. A
  // changed value resets the part number and package to "UNASSIGNED". A changed decal alone keeps
  // the job's hand-typed ones. An input decal of "UNASSIGNED" leaves the job's decal as it was.
  TCompareOptions o;
  o.DesignInput = true;
  o.IgnoreXYRS = true;
  const struct {
    const char *What;
    QString WasSch, WasBom, NowSch, NowBom, NowDecal;
    QStringList Errors, Warnings;
    QString PartNum, Package, Decal, Value; // C1 after a merge
  } cases[] = {
      {"kept part type, same design", "15pF@0402", "15pF", "15pF", "15pF", "0402", {}, {},
       "HAND-TYPED-7", "C0402_USER", "0402", "15pF@0402"},
      {"value, old netlist input", "15pF", "15pF", "15pF@0402", "15pF", "0402", {}, {},
       "HAND-TYPED-7", "C0402_USER", "0402", "15pF"},
      {"value, same design", "15pF", "15pF", "15pF", "15pF", "0402", {}, {}, "HAND-TYPED-7",
       "C0402_USER", "0402", "15pF"},
      {"new decal", "15pF", "15pF", "15pF", "15pF", "0603", {},
       {CompareLine("C1", "Changed PCB Decal", "Was: 0402  Now: 0603")}, "HAND-TYPED-7",
       "C0402_USER", "0603", "15pF"},
      {"kept part type, new decal", "15pF@0402", "15pF", "15pF@0603", "15pF", "0603", {},
       {CompareLine("C1", "Changed PCB Decal", "Was: 0402  Now: 0603")}, "HAND-TYPED-7",
       "C0402_USER", "0603", "15pF"},
      {"no decal in the input", "15pF", "15pF", "15pF", "15pF", "UNASSIGNED", {}, {},
       "HAND-TYPED-7", "C0402_USER", "0402", "15pF"},
      {"new value", "15pF@0402", "15pF", "22pF", "22pF", "0402",
       {CompareLine("C1", "Changed SCH Value", "Was: 15pF@0402   Now: 22pF")}, {}, "UNASSIGNED",
       "UNASSIGNED", "0402", "22pF"},
      // A value holding "@" that is no part type is a value.
      {"value with @", "100uF@25V", "100uF@25V", "100uF@35V", "100uF@35V", "0402",
       {CompareLine("C1", "Changed SCH Value", "Was: 100uF@25V   Now: 100uF@35V")}, {},
       "UNASSIGNED", "UNASSIGNED", "0402", "100uF@35V"},
  };
  // Each case runs twice, first listing and then merging. The tables are refilled before each run
  // because the merge rewrites the job.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    for (const bool merge : {false, true}) {
      Was().EmptyTable();
      Now().EmptyTable();
      Add(Was(), {.Ref = "C1", .PartNum = "HAND-TYPED-7", .Sch = c.WasSch, .Bom = c.WasBom,
                  .Desc = "Capacitor 15pF 0402", .Package = "C0402_USER", .Decal = "0402"});
      Add(Now(), {.Ref = "C1", .PartNum = "UNASSIGNED", .Sch = c.NowSch, .Bom = c.NowBom,
                  .Desc = "Capacitor 15pF", .Package = "UNASSIGNED", .Decal = c.NowDecal});
      o.Merge = merge;
      const TCompareResult r = Run(o);
      if (!merge) {
        EXPECT_EQ(r.Errors, c.Errors);
        EXPECT_EQ(r.Warnings, c.Warnings);
        continue;
      }
      // A merge counts one update for every line the same case lists without merging, so unchanged
      // cases count zero.
      EXPECT_EQ(r.Updated, c.Errors.size() + c.Warnings.size());
      EXPECT_EQ(Field("C1", "PartNum"), c.PartNum);
      EXPECT_EQ(Field("C1", "Package"), c.Package);
      EXPECT_EQ(Field("C1", "PCBDecal"), c.Decal);
      EXPECT_EQ(Field("C1", "SCH_Value"), c.Value);
      // After the merge, Locate must still find C1 under the same designator.
      Was().Locate("RefStr", {"C1"});
      EXPECT_EQ(Was().FieldByName("RefStr").AsString(), "C1");
    }
  }
}

// A part the input names only on a line it could not read is no deleted
// part: it is kept, with a warning, and a merge leaves it as it is.
TEST_F(CompareEngineTest, APartNamedOnALineNotReadIsKept) {
  // The job has three parts and the input names only R1.
  for (const char *ref : {"R1", "R2", "R3"})
    Add(Was(), {.Ref = ref});
  Add(Now(), {.Ref = "R1"});
  TCompareOptions o;
  o.DesignInput = true;
  // R2 stands among the names from input lines that were not read. That makes it a kept part with
  // a warning, while R3 is still reported as deleted.
  o.NamedNotRead = {"R2"};
  TCompareResult r = Run(o);
  EXPECT_EQ(r.Errors, QStringList{CompareLine("R3", "Deleted Part", " was    R3  PN-1  RES 10K")});
  EXPECT_EQ(r.Warnings,
            QStringList{CompareLine("R2", "Input Line Refused",
                                    "Kept: Named on a Line Not Read")});
  o.Merge = true;
  r = Run(o);
  // The merge deletes only R3, and R2 keeps its part number.
  EXPECT_EQ(r.DeletedRefs, QStringList{"R3"});
  EXPECT_EQ(Field("R2", "PartNum"), "PN-1");
}

// A netlist or a parts list holds no placement: its merge keeps every
// placed part where it is, whatever the boxes say.
TEST_F(CompareEngineTest, DesignInputMergeNeverOverwritesPlacements) {
  // Every placement field of the job holds a distinct non-default value. The input has zeros, top
  // side and "U" there, so any overwrite would show.
  Add(Was(), {.Ref = "U1", .Sch = "OPA356", .X = 1250, .Y = -300, .Rot = 90, .InX = 1240,
              .InY = -310, .InRot = 270, .Side = "B", .Placed = "P"});
  Add(Now(), {.Ref = "U1", .PartNum = "UNASSIGNED", .Sch = "OPA357", .X = 0, .Y = 0, .Rot = 0,
              .InX = 0, .InY = 0, .InRot = 0, .Side = "T", .Placed = "U"});
  TCompareOptions o;
  o.DesignInput = true;
  o.Merge = true;
  // Both boxes are set off explicitly so that keeping the placement cannot be put down to an
  // ignore box.
  o.IgnoreXYRS = false;
  o.IgnoreMiscData = false;
  Run(o);
  EXPECT_EQ(Field("U1", "SCH_Value"), "OPA357");
  // Each pair names a field and the job's value it must still hold. The value itself changed,
  // which shows the merge did run.
  for (const auto &[field, kept] : {std::pair{"XLocation", "1250"}, {"YLocation", "-300"},
                                    {"Rotation", "90"}, {"InXLocation", "1240"},
                                    {"InYLocation", "-310"}, {"InRotation", "270"},
                                    {"Side", "B"}, {"Placed", "P"}})
    EXPECT_EQ(Field("U1", field), kept) << field;
}

// The input changes the value, the stuffing and the package. When the input carries a real part
// number, the merge takes it along with the input's BOM value. When the input's number is
// "UNASSIGNED", the job gets "UNASSIGNED" and its BOM value becomes the SCH value "22K" instead of
// the input's "22K BOM".
TEST_F(CompareEngineTest, JobInputMergeOfAChangedValueKeepsANumberOnlyWhenItHasOne) {
  struct {
    QString InputPartNum, PartNum, BomValue;
  } const cases[]{{"PN-9", "PN-9", "22K BOM"}, {"UNASSIGNED", "UNASSIGNED", "22K"}};
  TCompareOptions o;
  o.Merge = true;
  for (const auto &c : cases) {
    Was().EmptyTable();
    Now().EmptyTable();
    Add(Was(), {});
    Add(Now(), {.PartNum = c.InputPartNum, .Sch = "22K", .Bom = "22K BOM", .Stuffed = false,
                .Package = "R0805"});
    Run(o);
    EXPECT_EQ(Field("R1", "PartNum"), c.PartNum);
    EXPECT_EQ(Field("R1", "BOM_Value"), c.BomValue);
    EXPECT_EQ(Field("R1", "SCH_Value"), "22K");
    EXPECT_EQ(Field("R1", "Package"), "R0805");
    EXPECT_EQ(Field("R1", "Stuffed"), "False");
  }
}

TEST_F(CompareEngineTest, MergeInsertsNewPartsAndDeletesEveryMissingOne) {
  // R2 and R3 are missing next to each other in the input, and C7 is new.
  for (const char *ref : {"R1", "R2", "R3", "R4"})
    Add(Was(), {.Ref = ref});
  Add(Now(), {.Ref = "R1"});
  Add(Now(), {.Ref = "R4"});
  Add(Now(), {.Ref = "C7", .PartNum = "PN-7", .Bom = "1U", .X = 7, .Package = "C0603"});
  // Without merge: both consecutive missing parts are reported.
  const TCompareResult listed = Run();
  // The new part comes first and then each deleted part, both consecutive missing parts included.
  // Without Merge the job still holds R2.
  EXPECT_EQ(listed.Errors,
            QStringList({CompareLine("C7", "New Part", "1U"),
                         CompareLine("R2", "Deleted Part", " was    R2  PN-1  RES 10K"),
                         CompareLine("R3", "Deleted Part", " was    R3  PN-1  RES 10K")}));
  EXPECT_EQ(Field("R2", "PartNum"), "PN-1");

  // The job is refilled for each pass because a merge deletes R2 and R3 and inserts C7. The input
  // stays as it is.
  for (const bool force : {true, false}) {
    SCOPED_TRACE(force);
    Was().EmptyTable();
    for (const char *ref : {"R1", "R2", "R3", "R4"})
      Add(Was(), {.Ref = ref});
    TCompareOptions o;
    o.Merge = true;
    o.ForceUnassigned = force;
    const TCompareResult r = Run(o);
    // Three differences (one new and two deleted) are counted although the merge applies them. The
    // job ends with R1, R4 and C7.
    EXPECT_EQ(r.ErrorCount, 3);
    EXPECT_EQ(r.Inserted, 1);
    EXPECT_EQ(r.Deleted, 2);
    EXPECT_EQ(r.DeletedRefs, QStringList({"R2", "R3"}));
    EXPECT_EQ(Was().RecordCount(), 3);
    EXPECT_EQ(Field("R2", "PartNum"), "<missing>");
    EXPECT_EQ(Field("R3", "PartNum"), "<missing>");
    // With ForceUnassigned the inserted part's number and package become "UNASSIGNED". Without it
    // they come from the input. The BOM value and location come from the input either way.
    EXPECT_EQ(Field("C7", "PartNum"), force ? "UNASSIGNED" : "PN-7");
    EXPECT_EQ(Field("C7", "Package"), force ? "UNASSIGNED" : "C0603");
    EXPECT_EQ(Field("C7", "BOM_Value"), "1U");
    EXPECT_EQ(Field("C7", "XLocation"), "7");
    // SortNum of the inserted part is derived from its designator in the same way Add derives it.
    EXPECT_EQ(Field("C7", "SortNum"), QString::number(RefDesSequence("C7")));
    EXPECT_EQ(Field("C7", "SCH_Part"), "True");
    EXPECT_EQ(Field("C7", "BOMPntr"), "-1");
    EXPECT_TRUE(r.JobChanged);
  }
}

TEST_F(CompareEngineTest, VerifyChecksPartNumbersAgainstThePartsDatabase) {
  // Adds one parts-database record whose package and decal are both the given package.
  auto mrp = [this](const QString &pn, const QString &package) {
    TDataTable &t = *data_.MRPTable;
    t.Append();
    t.FieldByName("PartNum").SetValue(pn);
    t.FieldByName("SortCode").SetValue("");
    t.FieldByName("Package").SetValue(package);
    t.FieldByName("PCBDecal").SetValue(package);
    t.FieldByName("Desc").SetValue("part");
    t.Post();
  };
  mrp("PN-1", "R0603");
  mrp("PN-2", "R0805");
  for (const char *pn : {"PN-1", "PN-2", "PN-3", "UNASSIGNED"}) {
    // The designator is taken from the job's row count before this pass adds its rows, giving R1
    // to R4 for the four numbers.
    const QString ref = QStringLiteral("R") + QString::number(Was().RecordCount() + 1);
    Add(Was(), {.Ref = ref, .PartNum = pn});
    Add(Now(), {.Ref = ref, .PartNum = pn});
  }
  TCompareOptions o;
  // Both sides are identical, so nothing is reported until Verify is on.
  EXPECT_EQ(Run(o).ErrorCount, 0);
  o.Verify = true;
  const TCompareResult r = Run(o);
  // R2's part number exists in the database with package R0805 while the row holds R0603. PN-3 is
  // not in the database at all. R1 matches, and the "UNASSIGNED" number of R4 is not reported.
  EXPECT_EQ(r.Errors, QStringList({CompareLine("R2", "Bad PKG_TYPE", "R2    R0603"),
                                   CompareLine("R3", "No MRP Data", "R3    PN-3")}));
}

// ---- The window ---------------------------------------------------------------

class CompareFormTest : public CompareEngineTest {
protected:
  // The hooks take the place of the file dialog and the shell open. Each file request is recorded
  // and answered with answer_, which is empty until a test sets it. Each document the form asks to
  // open is recorded in opened_.
  void SetUp() override {
    CompareEngineTest::SetUp();
    form_ = std::make_unique<TCompareForm>();
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answer_;
    });
    SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
  }
  // The hooks are cleared before the form is destroyed and before the base clears TW_Data.
  void TearDown() override {
    SetFileChoiceHook(nullptr);
    SetShellOpenHook(nullptr);
    form_.reset();
    CompareEngineTest::TearDown();
  }
  QStringList Lines(QListWidget *list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
      lines << list->item(i)->text();
    return lines;
  }

  // The temporary home gives every test its own folder for inputs and reports, and messages_
  // collects the messages the form shows.
  TestSupport::TempHome home_;
  TMessageRecorder messages_;
  std::unique_ptr<TCompareForm> form_;
  std::vector<TFileChoice> asked_;
  QString answer_;
  QStringList opened_;
};

TEST_F(CompareFormTest, PreparingTakesTheKindFromTheExtension) {
  // The job file name points into the temporary home, but no such file is written there.
  JobFileName = home_.File("job.qzv");
  struct {
    const char *File;
    QRadioButton *TCompareForm::*Kind;
    bool IgnoreXYRS;
  } const cases[]{{"other.QZV", &TCompareForm::ReadQZVBtn, false},
                  {"board.net", &TCompareForm::ReadASCBtn, true},
                  {"board.Asc", &TCompareForm::ReadASCBtn, true},
                  {"parts.txt", &TCompareForm::ReadIPLBtn, true}};
  // The kind is chosen from the extension regardless of letter case (".QZV" and ".Asc"). Preparing
  // also clears IgnoreDesc, which is set before each pass. A job file leaves IgnoreXYRS off, while
  // a netlist or parts list turns it on.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File);
    form_->IgnoreDesc->setChecked(true);
    answer_ = home_.File(c.File);
    QTest::mouseClick(form_->CompareNowFileBtn, Qt::LeftButton);
    EXPECT_EQ(form_->CompareNowFile->text(), answer_);
    EXPECT_TRUE((form_.get()->*c.Kind)->isChecked());
    EXPECT_EQ(form_->IgnoreXYRS->isChecked(), c.IgnoreXYRS);
    EXPECT_FALSE(form_->IgnoreDesc->isChecked());
    EXPECT_EQ(Lines(form_->ErrorList), QStringList{"Hit Compare to Start"});
    EXPECT_EQ(form_->CompareWasFile->text(), QDir::toNativeSeparators(JobFileName));
  }
  ASSERT_FALSE(asked_.empty());
  // The first request names the netlist, QZV and IPL filters in that order. Its folder is the
  // stored default folder, because the job file named above does not exist.
  EXPECT_EQ(asked_[0].Filter,
            "Netlist Files (*.net *.NET *.asc *.ASC);;QZV Files (*.qzv *.QZV);;IPL Files (*.*)");
  EXPECT_EQ(asked_[0].Folder, RemoveBackslash(MapStoredPath(SystemOptions.DefaultDir)))
      << "no job file on disk";
  // A double click on the name prepares too.
  form_->CompareNowFile->setText("x.qzv");
  // A double click on the name field prepares from its text without asking for a file.
  QTest::mouseDClick(form_->CompareNowFile, Qt::LeftButton);
  EXPECT_TRUE(form_->ReadQZVBtn->isChecked());
}

// A name typed into the field is prepared as a chosen one once the field is
// left, or at once when Compare is pressed: kind, "Ignore XYRS" and a
// "Merge Input Data" left from the last input.
TEST_F(CompareFormTest, ATypedInputIsPreparedAsAChosenOne) {
  // The window must be shown and exposed so that focus, Tab and clicks reach the field.
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const QString job = home_.File("in/other.qzv");
  QDir().mkpath(home_.File("in"));
  QStringList attached;
  // A real job file on disk, so that the button's choice prepares it as a QZV input and Merge can
  // then be checked.
  WriteJobFile(job, Now(), attached);
  answer_ = job;
  QTest::mouseClick(form_->CompareNowFileBtn, Qt::LeftButton);
  EXPECT_TRUE(form_->ReadQZVBtn->isChecked());
  QTest::mouseClick(form_->Merge, Qt::LeftButton);
  ASSERT_TRUE(form_->Merge->isChecked());

  struct {
    const char *how, *file;
    std::function<void()> leave;
  } const ways[]{
      {"Tab", "in/board.net", [this] { QTest::keyClick(form_->CompareNowFile, Qt::Key_Tab); }},
      {"a click on a box", "in/board2.asc",
       [this] { QTest::mouseClick(form_->IgnoreDesc, Qt::LeftButton); }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.how);
    // Each way starts from the state a QZV input leaves: Merge checked, the QZV kind selected and
    // IgnoreXYRS off. This way the preparation triggered by leaving the field shows in all three.
    form_->Merge->setChecked(true);
    form_->ReadQZVBtn->setChecked(true);
    form_->IgnoreXYRS->setChecked(false);
    form_->CompareNowFile->setFocus();
    form_->CompareNowFile->selectAll();
    QTest::keyClick(form_->CompareNowFile, Qt::Key_Delete);
    QTest::keyClicks(form_->CompareNowFile, home_.File(way.file));
    way.leave();
    EXPECT_TRUE(form_->ReadASCBtn->isChecked());
    EXPECT_TRUE(form_->IgnoreXYRS->isChecked());
    EXPECT_FALSE(form_->Merge->isChecked());
  }
  // The box the user checks after leaving the field stays checked.
  EXPECT_TRUE(form_->IgnoreDesc->isChecked());

  // Typed and compared at once: prepared before the compare.
  form_->Merge->setChecked(true);
  form_->ReadQZVBtn->setChecked(true);
  form_->CompareNowFile->setText(home_.File("in/missing.asc"));
  QTest::mouseClick(form_->CompareButton, Qt::LeftButton);
  EXPECT_TRUE(form_->ReadASCBtn->isChecked());
  EXPECT_FALSE(form_->Merge->isChecked());
  form_->close();
}

TEST_F(CompareFormTest, CompareListsAndWritesReportsThatOpenOnDoubleClick) {
  // The job has R1 and R2. The input keeps R1 with a new description and drops R2.
  Add(Was(), {.Ref = "R1"});
  Add(Was(), {.Ref = "R2"});
  Add(Now(), {.Ref = "R1", .Desc = "RES 22K"});
  // The input on disk: a parts list through a stand-in reader is not at hand
  // here, so the job file reader gives the NOW side.
  QStringList attached;
  const QString input = home_.File("in/other.qzv");
  QDir().mkpath(home_.File("in"));
  WriteJobFile(input, Now(), attached);
  form_->CompareNowFile->setText(input);
  // Prepares from the text set directly, since setText alone does not prepare.
  form_->PrepareCompare();
  QTest::mouseClick(form_->CompareButton, Qt::LeftButton);
  const QString deleted = CompareLine("R2", "Deleted Part", " was    R2  PN-1  RES 10K");
  const QString changed = CompareLine("R1", "Changed Description", "Was: RES 10K  Now: RES 22K");
  // Each list holds its lines, a blank line and the summary. The reports hold only the lines and
  // are written in the input file's folder.
  EXPECT_EQ(Lines(form_->ErrorList), QStringList({deleted, "", "1  Error(s)"}));
  EXPECT_EQ(Lines(form_->WarnList), QStringList({changed, "", "1  Warning(s)"}));
  EXPECT_EQ(ReadTextLines(home_.File("in/Compare_Error.txt")), QStringList{deleted});
  EXPECT_EQ(ReadTextLines(home_.File("in/Compare_Warn.txt")), QStringList{changed});
  // A double click on a line asks the shell to open that list's report file, and the hook records
  // the path.
  emit form_->ErrorList->itemDoubleClicked(form_->ErrorList->item(0));
  emit form_->WarnList->itemDoubleClicked(form_->WarnList->item(0));
  EXPECT_EQ(opened_, QStringList({home_.File("in/Compare_Error.txt"), home_.File("in/Compare_Warn.txt")}));
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();

  // With Merge only the summary lines, and the job takes the input.
  form_->Merge->setChecked(true);
  QTest::mouseClick(form_->CompareButton, Qt::LeftButton);
  EXPECT_EQ(Lines(form_->ErrorList), QStringList({"", "1  Error(s)"}));
  EXPECT_EQ(Lines(form_->WarnList), QStringList({"", "1  Warning(s)"}));
  EXPECT_EQ(Field("R2", "PartNum"), "<missing>");
  EXPECT_EQ(Field("R1", "Desc"), "RES 22K");
  EXPECT_TRUE(JobModified);
}

TEST_F(CompareFormTest, BadInputsEndTheCompareWithAMessage) {
  Add(Was(), {.Ref = "R1"});
  // Text that the compare does not accept as a PADS netlist, although it contains a *PART* line.
  const QString notNetlist = home_.File("notes.net");
  WriteTextLines(notNetlist, {"just some notes", "*PART*", "R1 10K"});
  const QString emptyNetlist = home_.File("empty.asc");
  // A file with the lines shown that has no part entries between *PART* and *END*.
  WriteTextLines(emptyNetlist, {"*PADS-PCB*", "*PART*", "*END*"});
  // The program's own outputs given as the job to compare with.
  const QString xyrs = home_.File("ref_XYRS.qzv");
  // The program's own XYRS and placement exports, written from the job and given a .qzv extension.
  WriteTextLines(xyrs, XYRSLines(Was()));
  const QString placement = home_.File("place.qzv");
  WriteTextLines(placement, PlacementListLines(Was()));
  struct {
    QString File;
    QStringList Messages;
  } const cases[]{
      {home_.File("missing.qzv"), {"File not found: " + home_.File("missing.qzv")}},
      {notNetlist, {"Not a PADS Netlist: " + notNetlist + "  Compare Aborted."}},
      {emptyNetlist, {"No Parts Found (no *PART* entries) in Netlist: " + emptyNetlist}},
      {xyrs, {ForeignFileText(xyrs, TFileKind::XyrsExport, "Job File")}},
      {placement, {ForeignFileText(placement, TFileKind::PlacementList, "Job File")}},
  };
  form_->show();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    messages_.Clear();
    // Types the name as a user would, so the field's own signals fire.
    UserInput::Type(form_->CompareNowFile, c.File);
    // A double click in the field reads the file, the button compares.
    UserInput::DoubleClick(form_->CompareNowFile, form_->CompareNowFile->rect().center());
    UserInput::Click(form_->CompareButton);
    EXPECT_EQ(messages_.Texts(), c.Messages);
    // A failed compare lists no lines, and the job's part is unchanged.
    EXPECT_EQ(form_->ErrorList->count(), 0);
    EXPECT_EQ(Field("R1", "PartNum"), "PN-1");
  }
}

// Minimising and restoring must not clear the typed input, while closing and showing the window
// again starts with an empty field.
TEST_F(CompareFormTest, RestoreFromMinimisedKeepsTheInputField) {
  form_->show();
  form_->CompareNowFile->setText(home_.File("board.net"));
  TestSupport::MinimiseAndRestore(form_.get());
  EXPECT_EQ(form_->CompareNowFile->text(), home_.File("board.net"));
  // A real opening starts with an empty field.
  form_->close();
  form_->show();
  EXPECT_EQ(form_->CompareNowFile->text(), "");
  form_->close();
}

} // namespace
