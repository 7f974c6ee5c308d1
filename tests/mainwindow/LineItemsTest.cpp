/*
 * Checks the line-item model built on the fixture's job. BuildLineItemModel turns the BOM rows
 * into BOMArray and LineItems and writes part types and status back into the table; the tests then
 * read the groups, colours, counts, extents, node texts and error check built from them. The
 * write-back tests pass a TLineItemEdit to WriteBackLineItem and check the rows it adds or
 * updates, the messages and questions it raises through messages_, and the refusals that leave the
 * table as it was. The free functions for placed codes and pick descriptions are checked on their
 * own.
 */
#include "LineItemFixture.h"

#include <functional>

#include "UtilText.h"

namespace {

using LineItemModelTest = LineItemJobTest;

// RefList of each line item, in order, with its part type.
QStringList Groups() {
  // Each entry reads "type: refs"; in report mode 1 the type is empty, so entries start with ": ".
  QStringList out;
  for (const TLI_Rec &li : LineItems)
    out << li.LIType + QStringLiteral(": ") + li.RefList;
  return out;
}

// Groups come out ordered by part type (CAP, DUMB_RefDes, Other, RES, _No Stuff), and designators
// within a group in numeric order, so R10 follows R2. A leading digit (1R) gives DUMB_RefDes, an
// unmapped letter (U1) gives Other, and an unstuffed part (C2) gives _No Stuff whatever its
// letter.
TEST_F(LineItemModelTest, GroupsPartsIntoLineItems) {
  // Same real part number: one item whatever package, decal, value or stuffing.
  AddPart({.Ref = "R1", .PartNum = "PN-1"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "22K", .Package = "R0805", .Decal = "X"});
  AddPart({.Ref = "R10", .PartNum = "PN-1"});
  // UNASSIGNED: one item only when value (any case), package, decal and stuffing agree.
  AddPart({.Ref = "R3", .PartNum = "UNASSIGNED", .Value = "1k"});
  AddPart({.Ref = "R4", .PartNum = "UNASSIGNED", .Value = "1K"});
  AddPart({.Ref = "R5", .PartNum = "UNASSIGNED", .Value = "1K", .Package = "R0402"});
  AddPart({.Ref = "R6", .PartNum = "UNASSIGNED", .Value = "1K", .Decal = "OTHER"});
  // Part types: mapped letters, unknown letters, "!", not stuffed.
  AddPart({.Ref = "C1", .PartNum = "PN-2"});
  AddPart({.Ref = "U1", .PartNum = "PN-3"});
  AddPart({.Ref = "C2", .PartNum = "PN-2", .Stuffed = false});
  AddPart({.Ref = "1R", .PartNum = "PN-4"}); // prefix "!"

  BuildLineItemModel(0);

  EXPECT_EQ(Groups(), (QStringList{"CAP: C1", "DUMB_RefDes: 1R", "Other: U1", "RES: R1 R2 R10",
                                   "RES: R3 R4", "RES: R5", "RES: R6", "_No Stuff: C2"}));
  // Index 3 is the R1 R2 R10 item; ItemIndex holds positions in BOMArray, and its first entry is
  // R1.
  const TLI_Rec &res = LineItems.at(3);
  EXPECT_EQ(res.ItemCount, 3);
  ASSERT_EQ(res.ItemIndex.size(), 3u);
  EXPECT_EQ(BOMArray.at(size_t(res.ItemIndex.front())).RefStr, "R1");
  // The build writes the part types it chose back into the table rows.
  EXPECT_EQ(Field("C2", "PartType"), "_No Stuff");
  EXPECT_EQ(Field("U1", "PartType"), "Other");
}

// In mode 1 there are no part types: stuffed parts come first, unstuffed ones after, and each
// unstuffed row gets status 16 and an empty PartType.
TEST_F(LineItemModelTest, ReportModesOrderAndMarkUnstuffed) {
  AddPart({.Ref = "R2", .PartNum = "PN-B"});
  AddPart({.Ref = "R1", .PartNum = "PN-A", .Stuffed = false});
  AddPart({.Ref = "C1", .PartNum = "PN-B"});
  BuildLineItemModel(1);
  // Stuffed parts first, by designator; the unstuffed one marked 16.
  EXPECT_EQ(Groups(), (QStringList{": C1 R2", ": R1"}));
  EXPECT_EQ(Field("R1", "Status"), "16");
  EXPECT_EQ(Field("R1", "PartType"), "");
}

TEST_F(LineItemModelTest, StatusColoursInBothDesignModes) {
  OpenPackLibrary({"R0603", "SOT23"});
  // The stored package and decal have spaces and lower case, yet "r0603" and "dec1" below still
  // match, so the comparison ignores both.
  AddMrp("PN-1", " r0603 ", "dec1 ");

  struct Case {
    const char *what;
    TColor pnp;
    QString package, placed, partNum;
    bool stuffed;
  };
  // Pick-and-place colour cases. "not stuffed" has both the package and the part number unassigned
  // and still comes out grey, so stuffing is weighed before either unassigned check.
  const std::vector<Case> pnp = {
      {"unassigned part number", clStatusRed, "R0603", "U", "UNASSIGNED", true},
      {"unassigned package", clStatusRed, "UNASSIGNED", "U", "PN-1", true},
      {"not stuffed", clStatusGrey, "UNASSIGNED", "U", "UNASSIGNED", false},
      {"hand placed", clStatusGrey, "R0603", "HU", "PN-1", true},
      {"package not in library", clStatusYellow, "QFN99", "U", "PN-1", true},
      {"part not in parts database", clStatusSkyBlue, "SOT23", "U", "PN-9", true},
      {"package matches", clStatusWhite, "r0603", "U", "PN-1", true},
      {"package differs", clStatusYellow, "SOT23", "U", "PN-1", true},
  };
  for (const Case &c : pnp)
    EXPECT_EQ(PnPStatusColor(c.package, c.stuffed, c.placed, c.partNum), c.pnp) << c.what;

  struct PcbCase {
    const char *what;
    TColor colour;
    QString decal;
    bool inPCB, inBOM, stuffed;
    QString partNum;
  };
  // PCB colour cases. Unlike pick-and-place, an unassigned decal is red even when the part is not
  // stuffed, while an unstuffed part with a real decal is grey. A part missing from the parts
  // database is green here but sky blue in pick-and-place.
  const std::vector<PcbCase> pcb = {
      {"not in PCB", clStatusGrey, "UNASSIGNED", false, true, true, "UNASSIGNED"},
      {"unassigned part number", clStatusRed, "DEC1", true, true, true, "UNASSIGNED"},
      {"unassigned decal", clStatusRed, "unassigned", true, true, false, "PN-1"},
      {"not stuffed", clStatusGrey, "DEC1", true, true, false, "PN-1"},
      {"no decal", clStatusYellow, "", true, true, true, "PN-1"},
      {"not in parts database", clStatusGreen, "DEC1", true, true, true, "PN-9"},
      {"decal matches", clStatusWhite, "dec1", true, true, true, "PN-1"},
      {"decal differs", clStatusYellow, "DEC2", true, true, true, "PN-1"},
  };
  for (const PcbCase &c : pcb)
    EXPECT_EQ(PartStatusColor(c.decal, c.inPCB, c.inBOM, c.stuffed, c.partNum), c.colour) << c.what;

  // Sky blue counts as white status, red as red.
  EXPECT_EQ(StatusOfColor(clStatusSkyBlue), scl_White);
  EXPECT_EQ(StatusOfColor(clStatusRed), scl_Red);
}

// A line item takes the worst colour among its parts: R3's unassigned package makes R1 to R4 one
// red item, even though R1 alone is white.
TEST_F(LineItemModelTest, LineItemTakesWorstColourAndCountsFollowIt) {
  OpenPackLibrary({"R0603"});
  AddMrp("PN-1", "R0603", "R0603");
  AddMrp("PN-2", "R0603", "R0603");
  AddPart({.Ref = "R1", .PartNum = "PN-1"});                          // white
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Package = "QFN"});        // yellow
  AddPart({.Ref = "R3", .PartNum = "PN-1", .Package = "UNASSIGNED"}); // red
  AddPart({.Ref = "R4", .PartNum = "PN-1", .Placed = "HU"});          // grey
  AddPart({.Ref = "R5", .PartNum = "PN-2"});                          // white
  AddPart({.Ref = "R6", .PartNum = "PN-2"});                          // white
  AddPart({.Ref = "C1", .PartNum = "PN-3", .Package = "QFN"});        // yellow

  BuildLineItemModel(0);
  ASSERT_EQ(Groups(), (QStringList{"CAP: C1", "RES: R1 R2 R3 R4", "RES: R5 R6"}));
  EXPECT_EQ(LineItems[1].ColorStatus, scl_Red);
  EXPECT_EQ(LineItems[1].Color, clStatusRed);
  EXPECT_EQ(LineItems[2].ColorStatus, scl_White);
  EXPECT_EQ(LineItems[0].ColorStatus, scl_Yellow);

  // Parts: 4 red, 2 good, yellow counted nowhere.
  EXPECT_EQ(LineItemCounts.Good, 2);
  EXPECT_EQ(LineItemCounts.Red, 4);
  EXPECT_EQ(LineItemCounts.Complete, 33);
  EXPECT_EQ(LineItemCounts.Total, "Part Cnt = 6");
  CountByLI = true;
  BuildLineItemModel(0);
  EXPECT_EQ(LineItemCounts.Good, 1);
  EXPECT_EQ(LineItemCounts.Red, 1);
  EXPECT_EQ(LineItemCounts.Complete, 50);
  EXPECT_EQ(LineItemCounts.Total, "LI Cnt = 3");
}

TEST_F(LineItemModelTest, LocalDecalsGivePartExtent) {
  OpenPackLibrary({"R0603"});
  AddPart({.Ref = "R1", .Side = "T", .X = 1000, .Y = 2000});
  AddPart({.Ref = "R2", .Side = "B", .X = 1000, .Y = 2000, .Rot = 90});
  AddPart({.Ref = "R3", .Package = "NOTTHERE", .X = 100, .Y = 100});
  // The second call must not add a second cached row for R0603; NOTTHERE is not in the library and
  // adds none.
  LoadLocalDecals();
  LoadLocalDecals(); // cached rows stay single
  EXPECT_EQ(data_.LocalDecals->RecordCount(), 1);
  BuildLineItemModel(0);
  ASSERT_EQ(BOMArray.size(), 3u);
  const TBOM_Rec &top = BOMArray[0], &bot = BOMArray[1], &none = BOMArray[2];
  EXPECT_EQ(top.PinStr, "pins of R0603");
  EXPECT_EQ(top.OutLineStr, "outline of R0603");
  // Top side at (1000, 2000): the library extent moved to the position gives 970..1040 in X and
  // 1990..2020 in Y.
  EXPECT_EQ(top.PartRect, (TID_Rect{0, 970, 1990, 1040, 2020}));
  // Mirrored: -40..30 in X, then turned by 90 degrees about the part.
  EXPECT_EQ(bot.PartRect.Right - bot.PartRect.Left, 30);
  // The bottom part's X extent is mirrored to -40..30, and the 90 degree turn then swaps the
  // spans: width 30 from Y, height 70 from X.
  EXPECT_EQ(bot.PartRect.Top - bot.PartRect.Bot, 70);
  EXPECT_EQ(none.PinStr, "");
  // With no package found, the rect spans 250 either side of (100, 100), from -150 to 350.
  EXPECT_EQ(none.PartRect, (TID_Rect{0, -150, -150, 350, 350}));
}

TEST_F(LineItemModelTest, NodeTexts) {
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "10~K", .Desc = "RES 10K"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "10~K", .Desc = "RES 10K"});
  AddPart({.Ref = "C1", .PartNum = "PN-2", .Value = "1U", .Desc = "CAP"});
  BuildLineItemModel(0);
  // A single-part item shows its designator; the value, part number and description follow in
  // columns of 12 and 24 after a 9-wide first column.
  EXPECT_EQ(LineItemNodeText(0),
            PadTo("C1", 9) + " " + PadTo("1U", 12) + " " + PadTo("PN-2", 24) + " CAP");
  // An item of two parts shows its count "(2)" in place of a designator, and the "~" in the value
  // shows as a space.
  EXPECT_EQ(LineItemNodeText(1),
            PadTo("(2)", 9) + " " + PadTo("10 K", 12) + " " + PadTo("PN-1", 24) + " RES 10K");
  // A part node uses a first column of 6 in place of 9.
  EXPECT_EQ(PartNodeText(LineItems[1].ItemIndex[1]),
            PadTo("R2", 6) + " " + PadTo("10 K", 12) + " " + PadTo("PN-1", 24) + " RES 10K");

  // Tray-cell form while "Show Company PN in Tree" is off.
  AddMrp("PN-2", "R0603", "R0603", "CAP|1U|A1");
  TrayLabelList.push_back({"B3", "PN-2"});
  SystemOptions.DispCoPN = false;
  // With a tray label for PN-2, the value and part-number columns become one 28-wide column
  // holding the tray cell and the first two "|" fields of the sort code joined by "-", here "B3
  // CAP-1U".
  EXPECT_EQ(LineItemNodeText(0), PadTo("C1", 9) + " " + PadTo("B3  CAP-1U", 28) + " CAP");
  SystemOptions.DispCoPN = true;
  EXPECT_EQ(LineItemNodeText(0),
            PadTo("C1", 9) + " " + PadTo("1U", 12) + " " + PadTo("PN-2", 24) + " CAP");
}

// A value longer than the column widens the column for every node, so the
// value shows whole and the part numbers stay in line.
TEST_F(LineItemModelTest, ALongValueWidensTheValueColumnInsteadOfBeingCut) {
  // The 13-character value sets the value column width to 13, and every node is then padded to it;
  // "1U" gets 13 as well.
  AddPart({.Ref = "VIA2", .PartNum = "PN-9", .Value = "Bitmap 310x49", .Desc = "image1"});
  AddPart({.Ref = "C1", .PartNum = "PN-2", .Value = "1U", .Desc = "CAP"});
  BuildLineItemModel(0);
  ASSERT_EQ(NodeValueWidth(), 13);
  QStringList texts;
  for (int32_t li = 0; li < int32_t(LineItems.size()); ++li)
    texts << LineItemNodeText(li, NodeValueWidth());
  EXPECT_TRUE(texts.contains(PadTo("VIA2", 9) + " Bitmap 310x49 " + PadTo("PN-9", 24) + " image1"))
      << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(PadTo("C1", 9) + " " + PadTo("1U", 13) + " " + PadTo("PN-2", 24) + " CAP"))
      << texts.join('|').toStdString();
}

TEST_F(LineItemModelTest, ErrorCheckReportsDifferencesWithinLineItems) {
  // R2 differs from R1 only in case, so it is not reported; R3 and R4 differ in value and R4 also
  // in description.
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "10K", .Desc = "RES"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "10k", .Desc = "res"}); // same when upper-cased
  AddPart({.Ref = "R3", .PartNum = "PN-1", .Value = "22K", .Desc = "RES"});
  AddPart({.Ref = "R4", .PartNum = "PN-1", .Value = "47K", .Desc = "OTHER"});
  AddPart({.Ref = "C1", .PartNum = "PN-2"});
  BuildLineItemModel(0);
  QStringList lines;
  // Two is the number of blocks below: one for Value and one for Desc. Each block opens "R1
  // Group:" and then lists the differing parts indented by 8 spaces; the list ends with an empty
  // line.
  EXPECT_EQ(FindLineItemErrors(lines), 2);
  const QString gap(8, ' ');
  EXPECT_EQ(lines,
            (QStringList{"R1 Group: PN-1  has Value: 10K", "R3" + gap + "PN-1  has Value: 22K",
                         "R4" + gap + "PN-1  has Value: 47K", "R1 Group: PN-1  has Desc: RES",
                         "R4" + gap + "PN-1  has Desc: OTHER", ""}));
  EXPECT_FALSE(AbsentPartsFound);
  data_.BOMTable->Locate("RefStr", {"C1"});
  data_.BOMTable->Edit();
  // Taking C1 out of the schematic is what sets AbsentPartsFound on the next check.
  data_.BOMTable->FieldByName("InSCH").SetAsBoolean(false);
  data_.BOMTable->Post();
  FindLineItemErrors(lines);
  EXPECT_TRUE(AbsentPartsFound);
}

// The check and the node handles right after a build answer from what the
// build read; a row changed, added or deleted since is seen all the same.
TEST_F(LineItemModelTest, ErrorCheckAndNodeHandlesFollowChangesMadeAfterTheBuild) {
  // Each case rebuilds the three identical R rows, makes its change after the build, and checks
  // that the error check and the handles written to the rows follow the table as it is now.
  TDataTable &t = *data_.BOMTable;
  const auto handlesOf = [&t](const QString &ref) {
    EXPECT_TRUE(LocateRefStr(ref)) << ref.toStdString();
    return std::make_pair(t.FieldByName("NodePntr").AsInteger(), t.FieldByName("BOMPntr").AsInteger());
  };
  const struct {
    const char *change;
    std::function<void()> apply;
    int errors;
  } cases[] = {
      {"none", [] {}, 0},
      {"value edited",
       [&t] {
         ASSERT_TRUE(LocateRefStr("R2"));
         t.Edit();
         t.FieldByName("BOM_Value").SetAsString("22K");
         t.Post();
       },
       1},
      {"row added",
       [this] { AddPart({.Ref = "R9", .PartNum = "PN-1", .Value = "47K"}); }, 0},
      {"row deleted", [] { DeleteRefDesRows("R3"); }, 0},
  };
  for (const auto &c : cases) {
    t.EmptyTable();
    for (const char *ref : {"R1", "R2", "R3"})
      AddPart({.Ref = ref, .PartNum = "PN-1", .Value = "10K"});
    BuildLineItemModel(0);
    ASSERT_EQ(BOMArray.size(), 3u);
    c.apply();
    QStringList lines;
    EXPECT_EQ(FindLineItemErrors(lines), c.errors) << c.change;
    // Each BOMArray entry i gets NodePntr 7 + i and BOMPntr i in its row; a deleted row is
    // skipped, and a row added after the build keeps NodePntr 0.
    WriteTreeHandles({7, 8, 9});
    for (int i = 0; i < 3; ++i) {
      const QString ref = BOMArray[size_t(i)].RefStr;
      if (ref == "R3" && QString(c.change) == "row deleted")
        continue;
      EXPECT_EQ(handlesOf(ref), std::make_pair(7 + i, i)) << c.change << " " << ref.toStdString();
    }
    if (QString(c.change) == "row added") {
      EXPECT_EQ(handlesOf("R9").first, 0) << "not in the build, not written";
    }
    // A second write after the first one's own changes: the same handles.
    WriteTreeHandles({4, 5, 6});
    EXPECT_EQ(handlesOf("R1"), std::make_pair(4, 0)) << c.change;
  }
}

// By hand, "HP" and "P" become "HP" and every other code "HU"; by machine, "HP" and "P" become "P"
// and the rest "U". Only a placed code keeps its placed state.
TEST(PlacedCode, ByPlacementChosen) {
  struct Case {
    const char *before;
    bool hand;
    const char *after;
  } cases[] = {{"HP", true, "HP"}, {"PX", true, "HU"}, {"", true, "HU"},   {"H", true, "HU"},
               {"P", true, "HP"},  {"HP", false, "P"}, {"PX", false, "U"}, {"H", false, "U"},
               {"", false, "U"},   {"P", false, "P"}};
  for (const Case &c : cases)
    EXPECT_EQ(PlacedCodeFor(c.before, c.hand), c.after) << c.before << (c.hand ? " hand" : " mach");
}

TEST(PickDesc, PackageDecalOrDescription) {
  // With the flag set, a "$" package is given without its "$"; with it clear, the package is kept
  // with "$" and the description follows.
  EXPECT_EQ(PickDescFor("$SO8", "D", "DESC", true), "SO8");
  EXPECT_EQ(PickDescFor("$SO8", "D", "DESC", false), "$SO8 DESC");
  // An unassigned package, in any case, falls back to decal plus description; with no usable
  // package or decal only the description is left.
  EXPECT_EQ(PickDescFor("unassigned", "D1", "DESC", true), "D1 DESC");
  EXPECT_EQ(PickDescFor("", "UNASSIGNED", "DESC", true), "DESC");
  EXPECT_EQ(PickDescFor("", "D1", "DESC", false), "DESC");
}

// ---- Write-back --------------------------------------------------------------

class WriteBackTest : public LineItemJobTest {
protected:
  // An edit matching TPartRow's defaults; each test changes only what it checks.
  TLineItemEdit Edit(const QString &refs) {
    TLineItemEdit e;
    e.RefList = refs;
    e.PartNum = "PN-1";
    e.BOMValue = "10K";
    e.Package = "R0603";
    e.PCBDecal = "R0603";
    e.Description = "RES 10K";
    return e;
  }
};

// The list " r1-r3\tc5 " expands to R1, R2, R3 and C5, upper-cased, with tabs and outer spaces
// dropped; the package is trimmed and upper-cased too.
TEST_F(WriteBackTest, RangesAddAndUpdateParts) {
  AddPart(
      {.Ref = "R2", .PartNum = "PN-1", .Value = "1K", .Side = "B", .Placed = "T", .X = 5, .Y = 6});
  TLineItemEdit e = Edit(" r1-r3\tc5 ");
  e.Package = " r0805 ";
  ASSERT_TRUE(WriteBackLineItem(e));
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(e.RefList, "R1 R2 R3 C5");
  EXPECT_EQ(e.Package, "R0805");
  for (const char *ref : {"R1", "R2", "R3", "C5"})
    EXPECT_EQ(Field(ref, "Package"), "R0805") << ref;
  // The existing part keeps its side and position; T became P.
  EXPECT_EQ(Field("R2", "Side"), "B");
  // R2 keeps its bottom side and position, its placed code T becomes P, and only the BOM value
  // takes the edit while the schematic value stays 1K.
  EXPECT_EQ(Field("R2", "XLocation"), "5");
  EXPECT_EQ(Field("R2", "Placed"), "P");
  EXPECT_EQ(Field("R2", "SCH_Value"), "1K");
  EXPECT_EQ(Field("R2", "BOM_Value"), "10K");
  // New ones: the editor's side, unplaced, their own prefix and number.
  EXPECT_EQ(Field("R1", "Side"), "T");
  EXPECT_EQ(Field("R1", "Placed"), "U");
  EXPECT_EQ(Field("C5", "RefType"), "C");
  EXPECT_EQ(Field("C5", "SortNum"), "5");
  EXPECT_EQ(Field("C5", "BOMPntr"), "-1");
}

TEST_F(WriteBackTest, EmptyEditsTakeDefaults) {
  // Empty fields take defaults: UNASSIGNED for the part number and decal, None for the value and
  // description.
  TLineItemEdit e;
  e.RefList = "R7";
  ASSERT_TRUE(WriteBackLineItem(e));
  EXPECT_EQ(e.PartNum, "UNASSIGNED");
  EXPECT_EQ(e.BOMValue, "None");
  EXPECT_EQ(e.Description, "None");
  EXPECT_EQ(Field("R7", "PCBDecal"), "UNASSIGNED");
  EXPECT_EQ(Field("R7", "SCH_Value"), "None");
}

// A new part number is upper-cased and changes the existing rows in place, so side, placed code
// and positions stay and the row count stays 2.
TEST_F(WriteBackTest, NewPartNumberMovesPartsKeepingPlacement) {
  AddPart(
      {.Ref = "R1", .PartNum = "OLD", .Side = "B", .Placed = "HP", .X = 10, .Y = 20, .Rot = 90});
  AddPart({.Ref = "R2", .PartNum = "OLD", .Side = "T", .Placed = "T", .X = 30, .Y = 40});
  TLineItemEdit e = Edit("R1 R2");
  e.PartNum = "new";
  ASSERT_TRUE(WriteBackLineItem(e));
  EXPECT_EQ(Field("R1", "PartNum"), "NEW");
  EXPECT_EQ(Field("R1", "Side"), "B");
  EXPECT_EQ(Field("R1", "Placed"), "HP");
  EXPECT_EQ(Field("R1", "Rotation"), "90");
  EXPECT_EQ(Field("R1", "InXLocation"), "10");
  EXPECT_EQ(Field("R2", "Side"), "T");
  EXPECT_EQ(Field("R2", "Placed"), "T");
  EXPECT_EQ(Field("R2", "YLocation"), "40");
  EXPECT_EQ(data_.BOMTable->RecordCount(), 2);
}

// "R%1" is refused with one message, and R1 keeps 1K: nothing of the edit is written.
TEST_F(WriteBackTest, BadDesignatorWritesNothing) {
  AddPart({.Ref = "R1", .Value = "1K"});
  TLineItemEdit e = Edit("R1 R%1");
  e.BOMValue = "2K";
  EXPECT_FALSE(WriteBackLineItem(e));
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts().front().startsWith("Bad Reference Designator: "))
      << messages_.Texts().front().toStdString();
  EXPECT_EQ(Field("R1", "BOM_Value"), "1K");
  EXPECT_TRUE(JobModified);
}

// The part number is a key field: one longer than it is refused whole,
// before anything is written or the job is marked changed.
TEST_F(WriteBackTest, PartNumberLongerThanTheFieldIsRefused) {
  // Exactly 40 characters are taken, and so are 40 with spaces around them, which are trimmed
  // before the length check; 41 are refused with a message quoting the text as entered.
  const QString pn40(40, u'p');
  struct Case {
    QString partNum;
    bool taken;
  } cases[] = {{pn40, true}, {QStringLiteral("  ") + pn40 + QStringLiteral(" "), true},
               {pn40 + QStringLiteral("q"), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.partNum.toStdString());
    data_.BOMTable->EmptyTable();
    AddPart({.Ref = "R1", .PartNum = "OLD", .Value = "1K"});
    JobModified = false;
    messages_.Clear();
    TLineItemEdit e = Edit("R1 R2");
    e.PartNum = c.partNum;
    EXPECT_EQ(WriteBackLineItem(e), c.taken);
    EXPECT_EQ(JobModified, c.taken);
    EXPECT_EQ(Field("R1", "PartNum"), c.taken ? pn40.toUpper() : QStringLiteral("OLD"));
    EXPECT_EQ(data_.BOMTable->RecordCount(), c.taken ? 2 : 1);
    EXPECT_EQ(messages_.Texts(),
              c.taken ? QStringList()
                      : QStringList{QStringLiteral("Part Number Longer than 40 Characters: ") +
                                    c.partNum});
  }
}

// Every edit the table would cut is refused whole, naming its limit, with
// nothing written; at its limit it is taken.
TEST_F(WriteBackTest, EveryEditLongerThanItsFieldIsRefusedNamingTheLimit) {
  // Each case names an edit field by member pointer, with its width, its message and its table
  // field; lengths at the width, one over it and well over it are tried.
  struct Case {
    QString TLineItemEdit::*Edit;
    int Width;
    const char *Told;
    const char *Field;
  } cases[] = {
      {&TLineItemEdit::BOMValue, 80, "Value Longer than 80 Characters: ", "BOM_Value"},
      {&TLineItemEdit::Description, 132, "Description Longer than 132 Characters: ", "Desc"},
      {&TLineItemEdit::Package, 80, "Package Longer than 80 Characters: ", "Package"},
      {&TLineItemEdit::PCBDecal, 80, "PCB Decal Longer than 80 Characters: ", "PCBDecal"},
  };
  for (const Case &c : cases) {
    for (const int length : {c.Width, c.Width + 1, 100, 200}) {
      SCOPED_TRACE(std::string(c.Field) + " " + std::to_string(length));
      data_.BOMTable->EmptyTable();
      AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "1K"});
      messages_.Clear();
      TLineItemEdit e = Edit("R1 R2");
      const QString text(length, u'V');
      e.*c.Edit = text;
      const bool taken = length <= c.Width;
      EXPECT_EQ(WriteBackLineItem(e), taken);
      // Refused, the part keeps what it held: not the text cut to the field.
      EXPECT_EQ(Field("R1", c.Field).startsWith(u'V'), taken);
      if (taken) {
        EXPECT_EQ(Field("R1", c.Field), text);
      }
      EXPECT_EQ(data_.BOMTable->RecordCount(), taken ? 2 : 1);
      EXPECT_EQ(messages_.Texts(),
                taken ? QStringList() : QStringList{QLatin1String(c.Told) + text});
    }
  }
  // A designator is a key of 12 characters.
  data_.BOMTable->EmptyTable();
  messages_.Clear();
  // A 14-character designator refuses the whole edit: even R1, which is valid, gets no row.
  TLineItemEdit e = Edit("R1 R1234567890123");
  EXPECT_FALSE(WriteBackLineItem(e));
  EXPECT_EQ(data_.BOMTable->RecordCount(), 0);
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Reference Designator Longer than 12 Characters: R1234567890123"});
}

TEST_F(WriteBackTest, TopAndBottomQuestion) {
  // The edit sets Bottom for R1 (top) and R2 (bottom), so a question is asked; Yes moves R1 to B,
  // No leaves it on T, and R2 stays B either way.
  for (const TModalResult answer : {mrNo, mrYes}) {
    data_.BOMTable->EmptyTable();
    AddPart({.Ref = "R1", .Side = "T"});
    AddPart({.Ref = "R2", .Side = "B"});
    TLineItemEdit e = Edit("R1 R2");
    e.Top = false;
    e.Bot = true;
    e.SideChanged = true;
    messages_.Clear();
    messages_.QueueAnswer(answer);
    ASSERT_TRUE(WriteBackLineItem(e));
    EXPECT_EQ(
        messages_.Texts(),
        QStringList{"Warning: This Line Item has parts on Top and Bottom. Change All to: BOTTOM"});
    EXPECT_EQ(Field("R1", "Side"), answer == mrYes ? "B" : "T");
    EXPECT_EQ(Field("R2", "Side"), "B");
  }
}

TEST_F(WriteBackTest, HandPlacementCodesAndStuffing) {
  // Placed P by hand becomes HP; the edit also clears the _No Stuff type, which the next build
  // replaces with RES.
  AddPart({.Ref = "R1", .Stuffed = false, .Placed = "P"});
  BuildLineItemModel(0);
  EXPECT_EQ(Field("R1", "PartType"), "_No Stuff");
  TLineItemEdit e = Edit("R1");
  e.Hand = true;
  e.Mach = false;
  ASSERT_TRUE(WriteBackLineItem(e));
  EXPECT_EQ(Field("R1", "Placed"), "HP");
  EXPECT_EQ(Field("R1", "PartType"), ""); // stuffed again: the build assigns it anew
  BuildLineItemModel(0);
  EXPECT_EQ(Field("R1", "PartType"), "RES");
}

TEST_F(WriteBackTest, DecalQuestionUpdatesOtherParts) {
  AddPart({.Ref = "R1", .Package = "R0603", .Decal = "D1"});
  AddPart({.Ref = "R9", .PartNum = "PN-9", .Package = "OLDPK", .Decal = "D1"});
  TLineItemEdit e = Edit("R1");
  e.PCBDecal = "D1";
  // Yes to the question gives every other part with decal D1 the edit's package, so R9 goes from
  // OLDPK to R0603.
  messages_.QueueAnswer(mrYes);
  ASSERT_TRUE(WriteBackLineItem(e));
  EXPECT_EQ(messages_.Texts(), QStringList{"Update all D1 Decals to R0603 ?"});
  EXPECT_EQ(Field("R9", "Package"), "R0603");

  // UNASSIGNED never asks.
  messages_.Clear();
  TLineItemEdit u = Edit("R1");
  u.Package = "UNASSIGNED";
  u.PCBDecal = "D1";
  // With an UNASSIGNED package no question is asked.
  ASSERT_TRUE(WriteBackLineItem(u));
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

// The library marks R0603 as SMT, so a THT choice is refused with an error: PartKindChanged is
// reset and SMT_Part stays True.
TEST_F(WriteBackTest, LibraryPackageDecidesSmtWhenMachineThroughHole) {
  OpenPackLibrary({"R0603"}, /*smt=*/true);
  AddPart({.Ref = "R1"});
  TLineItemEdit e = Edit("R1 R2");
  e.SMT = false;
  e.THT = true;
  e.PartKindChanged = true;
  ASSERT_TRUE(WriteBackLineItem(e));
  EXPECT_EQ(messages_.Texts(), QStringList{"Error: SMT Package Selected. Can Not Assign as THT."});
  EXPECT_FALSE(e.PartKindChanged);
  EXPECT_EQ(Field("R1", "SMT_Part"), "True");
}

TEST_F(WriteBackTest, MoveToPartTypeAndDelete) {
  AddPart({.Ref = "R1", .Desc = "RES 10K", .PartType = "RES"});
  AddPart({.Ref = "R2", .Desc = "Thin film", .PartType = "RES"});
  // A description starting with the old type "RES" has it replaced by the new type; other
  // descriptions stay. R9 has no row and is passed over.
  MoveToPartType("R1 R2 R9", "PREC");
  EXPECT_EQ(Field("R1", "Desc"), "PREC 10K");
  EXPECT_EQ(Field("R2", "Desc"), "Thin film");
  EXPECT_EQ(Field("R2", "PartType"), "PREC");
  DeleteRefDesRows("R1 R9");
  EXPECT_FALSE(LocateRefStr("R1"));
  EXPECT_TRUE(LocateRefStr("R2"));
  // Letters match in any case, but a longer designator such as R2X does not match R2.
  EXPECT_TRUE(LocateRefStr("r2")); // a to z match whatever their case
  EXPECT_EQ(Field("r2", "RefStr"), "R2");
  EXPECT_FALSE(LocateRefStr("R2X"));
}

} // namespace
