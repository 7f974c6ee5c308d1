/*
 * Tests the pad-rule readers and the drill and pad calculations built on them. Each reading test
 * writes rule texts into a temporary folder, points a fresh state's PackDataDir at it, runs
 * ReadIPCRules or ReadDrillRules, and then checks both the recorded messages and the fields that
 * were filled. The drill table lives in globals (DrillSizes, DrillSizeCount, DrillAdder) that
 * persist between tests. So each test that fills it through SetDrills empties it again at the end.
 */
#include "PackEditTestSupport.h"

#include "Messages.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PackTest;

namespace {

// A data folder with rule files written from texts.
class RuleFolder {
public:
  // Tests rely on a second write under the same name replacing the earlier text, as the limit and
  // drill tests do.
  void Write(const QString &name, const QString &text) {
    TestSupport::WriteAll(dir_.filePath(name), text.toUtf8());
  }
  // One IPC block: the name and 21 values (the rest of each line ignored).
  static QString Block(const QString &name, const std::vector<double> &values) {
    // Each value goes on its own line with three decimals and a trailing word, all with CRLF
    // endings. For example, 0.45 becomes "0.450  comment".
    QString text = name + QStringLiteral("\r\n");
    for (double v : values)
      text += QString::number(v, 'f', 3) + QStringLiteral("  comment\r\n");
    return text;
  }
  QString Path() const { return dir_.path(); }

private:
  // QTemporaryDir removes the folder and its files when the RuleFolder goes out of scope.
  QTemporaryDir dir_;
};

// Produces 21 values: for each of toe, heel and side, a goal and a round-off at each of three
// densities, followed by three courtyard excesses. For example, toe 0.35 gives 0.45, 0.01, 0.35,
// 0.01, 0.25, 0.01.
std::vector<double> Row(double toe, double heel, double side, double round = 0.01) {
  std::vector<double> v;
  for (double goal : {toe, heel, side})
    for (int d = 0; d < 3; ++d) {
      // d = 0 is the Max goal, d = 1 is Med (the goal itself), d = 2 is Min.
      v.push_back(goal + 0.1 * (1 - d)); // Max one tenth more, Min one tenth less
      v.push_back(round);
    }
  v.insert(v.end(), {0.5, 0.25, 0.1});
  return v;
}

TEST(PadRules, RoundUpToStep) {
  struct TCase {
    int32_t Value, Step, Result;
  };
  // A remainder rounds toward plus infinity, so -45 becomes -40 rather than -50. A step of 0
  // returns the value unchanged.
  for (const TCase &c : {TCase{100, 50, 100}, TCase{101, 50, 150}, TCase{123, 0, 123},
                         TCase{-45, 10, -40}, TCase{-50, 10, -50}, TCase{0, 25, 0}})
    EXPECT_EQ(RoundUpToStep(c.Value, c.Step), c.Result) << c.Value << " step " << c.Step;
}

TEST(PadRules, SliderScalesTheWholePadDimension) {
  struct TCase {
    int Position;
    int32_t Goal;
  };
  // Lead 1000, extension 500: the pad dimension 1500 becomes 150, 1500, 15000.
  for (const TCase &c : {TCase{0, -850}, TCase{30, 500}, TCase{60, 14000}}) {
    int32_t goal = 500;
    // The scaled pad dimension has the lead taken off again. Position 0 gives 0.1 × 1500 − 1000 =
    // −850; position 60 gives 10 × 1500 − 1000 = 14000.
    ApplySliderFactor(c.Position, 1000, goal);
    EXPECT_EQ(goal, c.Goal) << "position " << c.Position;
  }
}

TEST(PadRules, MillimetreTextsReadBackAsMillimetres) {
  // At least one decimal is kept ("1.0", "0.0"), and zeros after the last significant digit are
  // dropped.
  EXPECT_EQ(EditMMText(350), "0.35");
  EXPECT_EQ(EditMMText(1000), "1.0");
  EXPECT_EQ(EditMMText(0), "0.0");
  EXPECT_EQ(EditMMText(-50), "-0.05");
  EXPECT_EQ(ShortMMText(3200), "3.2");
}

TEST(PadRules, ReadsLeadTypesAndAppliesTheMedianDensity) {
  RuleFolder folder;
  folder.Write(IPCRulesFileName, RuleFolder::Block("Gull Wing", Row(0.35, 0.35, 0.03)) +
                                     RuleFolder::Block("Chip", Row(0.35, -0.05, 0.0, 0.05)));
  // The lines hold, in order: the big hole and its ring, the medium hole and its ring, and the
  // small ring. With no fourth line, PADRound stays empty.
  folder.Write(ThruRulesFileName, "2.0 0.5\r\n1.0 0.35\r\n0.25\r\n");
  TPackEditState ed = NewState();
  ed.PackDataDir = folder.Path();
  SetGroup(ed.Group(), ptGW, 8, 2, 1270, 6000, 400, 800);
  TMessageRecorder recorder;
  // With no type chosen yet, the read selects the first type at the Med density and copies that
  // row's goals into the current group and the form texts.
  ReadIPCRules(ed);

  EXPECT_TRUE(recorder.Texts().isEmpty());
  EXPECT_EQ(ed.Form.IPCLeadType, QStringList({"Gull Wing", "Chip"}));
  EXPECT_EQ(ed.Form.IPCLeadTypeIndex, 0);
  EXPECT_TRUE(ed.Form.IPCMed);
  EXPECT_EQ(ed.IPCRules[0][0], 450);  // toe, Max
  EXPECT_EQ(ed.IPCRules[1][8], -50);  // heel, Med
  EXPECT_EQ(ed.IPCRules[1][20], 100); // courtyard, Min
  EXPECT_EQ(ed.IPCRules[2][0], 0);
  const TLeadGroupRec &g = ed.Group();
  EXPECT_EQ(g.DecalRuleName, "Gull Wing");
  EXPECT_EQ(g.ToeSize, 350);
  EXPECT_EQ(g.HeelSize, 350);
  EXPECT_EQ(g.SideSize, 30);
  EXPECT_EQ(ed.Form.ToeSize, "0.35");
  EXPECT_EQ(ed.Form.SideSize, "0.03");
  EXPECT_EQ(ed.Form.BigHole, "2.0");
  EXPECT_EQ(ed.Form.BigHoleRing, "0.5");
  EXPECT_EQ(ed.Form.MedHoleRing, "0.35");
  EXPECT_EQ(ed.Form.SmallHoleRing, "0.25");
  EXPECT_EQ(ed.Form.PADRound, ""); // the fourth line is missing

  // Other density, a slider, a rounding step and another type by name.
  ed.Form.IPCMed = false;
  ed.Form.IPCMin = true;
  ed.Form.ToeBar = 60;
  // The name matches regardless of case. An unknown name, as tried below, falls back to index 0.
  SelectIPCLeadType(ed, "CHIP");
  EXPECT_EQ(ed.Form.IPCLeadTypeIndex, 1);
  EXPECT_EQ(g.DecalRuleName, "Chip");
  // Chip's Min toe goal is 0.35 − 0.1 = 0.25 mm. Slider 60 scales 800 + 250 by ten, and 9700
  // already sits on Chip's 0.05 mm round-off step.
  EXPECT_EQ(g.ToeSize, 10 * (800 + 250) - 800); // 9700, on the 50 µm step
  EXPECT_EQ(g.HeelSize, -150);
  EXPECT_EQ(g.SideSize, -100);
  EXPECT_EQ(ed.IPCToeRound, 50);
  SelectIPCLeadType(ed, "no such type");
  EXPECT_EQ(ed.Form.IPCLeadTypeIndex, 0);
}

TEST(PadRules, BadValueStopsTheReadWithItsLine) {
  RuleFolder folder;
  // The second block has one good value and then a line that is not a number. Reading stops there,
  // and the message quotes the whole line.
  QString text = RuleFolder::Block("First", Row(0.3, 0.3, 0.03)) + "Second\r\n0.5\r\nabc x\r\n";
  folder.Write(IPCRulesFileName, text);
  // Only the user thru-hole file exists here, and BigHole is still filled from it.
  folder.Write(ThruRulesUserFileName, "80 25\r\n");
  TPackEditState ed = NewState();
  ed.PackDataDir = folder.Path();
  TMessageRecorder recorder;
  ReadIPCRules(ed);
  EXPECT_EQ(recorder.Texts(), QStringList({"Bad IPC Rule File Input : abc x"}));
  EXPECT_EQ(ed.Form.IPCLeadType, QStringList({"First", "Second"}));
  // The value read before the bad line is kept, and the unread columns stay 0.
  EXPECT_EQ(ed.IPCRules[1][0], 500);
  EXPECT_EQ(ed.IPCRules[1][1], 0);
  EXPECT_EQ(ed.Form.BigHole, "80");
}

TEST(PadRules, MoreLeadTypesThanTheTableHoldsStopAtTheLimit) {
  RuleFolder folder;
  QString text;
  for (int i = 1; i <= MaxIPCLeadTypes; ++i)
    text += RuleFolder::Block(QStringLiteral("Type %1").arg(i), Row(0.01 * i, 0, 0));
  // Exactly full, with blank lines at the end: no complaint.
  folder.Write(IPCRulesFileName, text + "\r\n  \r\n");
  // Exactly MaxIPCLeadTypes blocks plus trailing blank lines give no message.
  folder.Write(ThruRulesFileName, "80 25\r\n");
  {
    TPackEditState ed = NewState();
    ed.PackDataDir = folder.Path();
    TMessageRecorder recorder;
    ReadIPCRules(ed);
    EXPECT_TRUE(recorder.Texts().isEmpty());
    EXPECT_EQ(ed.Form.IPCLeadType.size(), MaxIPCLeadTypes);
  }
  // Three blocks beyond the limit yield a single message, which the test checks only for the text
  // "50".
  for (int i = MaxIPCLeadTypes + 1; i <= MaxIPCLeadTypes + 3; ++i)
    text += RuleFolder::Block(QStringLiteral("Type %1").arg(i), Row(0.01 * i, 0, 0));
  folder.Write(IPCRulesFileName, text);
  folder.Write(ThruRulesFileName, "80 25\r\n20 10\r\n5\r\n5\r\n");
  TPackEditState ed = NewState();
  ed.PackDataDir = folder.Path();
  TMessageRecorder recorder;
  ReadIPCRules(ed);
  ASSERT_EQ(recorder.Texts().size(), 1);
  EXPECT_TRUE(recorder.Texts()[0].contains("50"));
  EXPECT_EQ(ed.Form.IPCLeadType.size(), MaxIPCLeadTypes);
  // The last row keeps its own toe Med goal. The extra types, whose goals are larger, are dropped
  // rather than written over it.
  EXPECT_EQ(ed.IPCRules[MaxIPCLeadTypes - 1][2], 500);
}

TEST(PadRules, MissingRuleFilesGiveOneMessage) {
  RuleFolder folder;
  TPackEditState ed = NewState();
  ed.PackDataDir = folder.Path();
  TMessageRecorder recorder;
  // With neither rule file present, one message is recorded, no types are loaded and the group's
  // toe size stays 0.
  ReadIPCRules(ed);
  EXPECT_EQ(recorder.Texts(), QStringList({"Missing IPC or Thru Hole Rules."}));
  EXPECT_TRUE(ed.Form.IPCLeadType.isEmpty());
  EXPECT_EQ(ed.Group().ToeSize, 0);

  recorder.Clear();
  ReadDrillRules(ed); // no drill rules: no table, no message
  EXPECT_EQ(DrillSizeCount, 0);
  EXPECT_EQ(DrillAdder, 0);
  EXPECT_TRUE(recorder.Texts().isEmpty());
}

TEST(PadRules, DrillTableUnitsAdderAndLimit) {
  RuleFolder folder;
  // "adder 8" is in mils: 8 × 25.4 = 203.2, stored as 203. The size 0.3 reads as 300 with unit M,
  // 20 as 508 with unit I, and 0.05in as 1270. The blank line and "not-a-size" add no entry.
  QString text = "adder 8\r\n0.3\r\n\r\nnot-a-size\r\n20\r\n0.05in\r\n";
  for (int i = 0; i < MaxDrillSizes; ++i)
    text += QString::number(1.0 + i * 0.05, 'f', 2) + "\r\n";
  // The user file is the one read: the main file's 0.8 is not the first entry.
  folder.Write(DrillRulesFileName, "0.8\r\n");
  folder.Write(DrillRulesUserFileName, text);
  TPackEditState ed = NewState();
  ed.PackDataDir = folder.Path();
  ReadDrillRules(ed);
  EXPECT_EQ(DrillAdder, 203); // 8 mils
  EXPECT_EQ(DrillSizeCount, MaxDrillSizes);
  EXPECT_EQ(DrillSizes[0].Size, 300);
  EXPECT_EQ(DrillSizes[0].Units, QChar('M'));
  EXPECT_EQ(DrillSizes[1].Size, 508);
  EXPECT_EQ(DrillSizes[1].Units, QChar('I'));
  EXPECT_EQ(DrillSizes[2].Size, 1270);
  // The 101st size and later replace the 100th entry.
  EXPECT_EQ(DrillSizes[MaxDrillSizes - 1].Size, 1000 + (MaxDrillSizes - 1) * 50);
  // The three early sizes fill indices 0 to 2, so index k holds loop step k − 3 until the last
  // slot starts being overwritten.
  EXPECT_EQ(DrillSizes[MaxDrillSizes - 2].Size, 1000 + (MaxDrillSizes - 5) * 50);

  // An adder line that is not a number clears the whole table as well as the adder.
  folder.Write(DrillRulesUserFileName, "ADDER junk\r\n");
  ReadDrillRules(ed);
  EXPECT_EQ(DrillAdder, 0);
  EXPECT_EQ(DrillSizeCount, 0);
}

// Fills the global table directly with millimetre-unit entries, bypassing the reader.
void SetDrills(std::initializer_list<int32_t> sizes, int32_t adder = 0) {
  DrillSizeCount = 0;
  for (int32_t s : sizes)
    DrillSizes[DrillSizeCount++] = {s, QChar('M')};
  DrillAdder = adder;
}

TEST(PadRules, NextDrillSize) {
  SetDrills({600, 800, 1000});
  // Returns the smallest table size at or above the value. Values outside the table's range come
  // back unchanged.
  EXPECT_EQ(NextDrillSize(500), 500); // below the first size
  EXPECT_EQ(NextDrillSize(600), 600);
  EXPECT_EQ(NextDrillSize(650), 800);
  EXPECT_EQ(NextDrillSize(1000), 1000);
  EXPECT_EQ(NextDrillSize(1200), 1200); // above the last
  SetDrills({600});
  EXPECT_EQ(NextDrillSize(650), 650); // one size rounds nothing
  SetDrills({});
}

TEST(PadRules, DrillByPinShape) {
  struct TCase {
    const char *Name;
    TPinShape Shape;
    bool Slot;
    TLeadType Type;
    int32_t X, Y, Drill;
  };
  // The expected drills follow size plus the 100 adder, rounded up by NextDrillSize. Round: 650 +
  // 100 = 750, rounded to 800. Square diagonal: √(600² + 800²) = 1000, plus 100 is 1100, rounded
  // to 1200.
  const TCase cases[] = {
      {"round", psRound, false, ltSignal, 650, 450, 800},
      {"below the first size", psRound, false, ltSignal, 500, 450, 600},
      {"round mount keeps exact", psRound, false, ltMount, 500, 450, 600},
      {"square diagonal", psRectangle, false, ltSignal, 600, 800, 1200},
      {"rounded rect mount", psRRectangle, false, ltMount, 300, 400, 600},
      {"slot", psRound, true, ltMount, 650, 1500, 800},
      {"square polygon", psPolygon, false, ltSignal, 500, 500, 1000},
      {"oblong polygon", psPolygon, false, ltMount, 680, 900, 800},
  };
  SetDrills({700, 800, 1000, 1200, 1500}, 100);
  for (const TCase &c : cases) {
    TID_Package pkg;
    InitPackage(pkg);
    TLeadRec l;
    l.LeadSMT = false;
    l.PinShape = c.Shape;
    l.Slot = c.Slot;
    l.LType = c.Type;
    l.XSize = c.X;
    l.YSize = c.Y;
    // The 99 proves the call overwrote the field.
    l.Drill = 99;
    pkg.Leads = {l};
    CalcDrillSize(pkg, 0);
    EXPECT_EQ(pkg.Leads[0].Drill, c.Drill) << c.Name;
  }
  TID_Package pkg;
  TLeadRec locked;
  locked.LockedHole = true;
  locked.Drill = 77;
  TLeadRec smt;
  smt.LeadSMT = true;
  pkg.Leads = {locked, smt};
  // A locked hole keeps 77 and a surface-mount lead gets 0. Index 5, past the leads, must leave
  // both unchanged.
  CalcDrillSize(pkg, 0);
  CalcDrillSize(pkg, 1);
  CalcDrillSize(pkg, 5);
  EXPECT_EQ(pkg.Leads[0].Drill, 77);
  EXPECT_EQ(pkg.Leads[1].Drill, 0);
  SetDrills({});
}

TEST(PadRules, AnnularRingByDrill) {
  TID_Package pkg;
  InitPackage(pkg);
  const TLeadGroupRec &g = pkg.LeadGroups[0];
  TLeadRec l;
  l.GroupNumber = 0;
  struct TCase {
    int32_t Drill, Ring;
  };
  // A drill at or above BigHole takes the big ring, at or above MedHole the medium ring, and
  // anything smaller the small ring.
  for (const TCase &c : {TCase{g.BigHole, g.BigHoleRing}, TCase{g.BigHole - 1, g.MedHoleRing},
                         TCase{g.MedHole, g.MedHoleRing}, TCase{g.MedHole - 1, g.SmallHoleRing}}) {
    l.Drill = c.Drill;
    pkg.Leads = {l};
    EXPECT_EQ(GetAnnularRing(pkg, 0), c.Ring) << c.Drill;
  }
  // A locked ring is returned as stored, whatever the drill.
  l.LockedAnnuRing = true;
  l.AnnularRing = 333;
  pkg.Leads = {l};
  EXPECT_EQ(GetAnnularRing(pkg, 0), 333);
}

TEST(PadRules, PadSizeFromTheRules) {
  struct TCase {
    const char *Name;
    bool SMT;
    TToePosition Toe;
    TPinShape PadShape;
    bool Slot, Plated;
    TLeadType Type;
    int32_t Drill;
    TPadSize Pad;
  };
  // Lead 400 x 800; toe 300, heel 100, side 50; ring 200, round-up 100, adder 100.
  const TCase cases[] = {
      {"toe top", true, toepTop, psRectangle, false, false, ltSignal, 0, {500, 1200, 0, 100}},
      {"toe bottom",
       true,
       toepBottom,
       psRectangle,
       false,
       false,
       ltSignal,
       0,
       {500, 1200, 0, -100}},
      {"toe left", true, toepLeft, psRectangle, false, false, ltSignal, 0, {800, 900, -100, 0}},
      {"toe right", true, toepRight, psRound, false, false, ltSignal, 0, {800, 900, 100, 0}},
      {"no toe", true, toepNone, psRectangle, false, false, ltSignal, 0, {500, 900, 0, 0}},
      {"smt polygon", true, toepTop, psPolygon, false, false, ltSignal, 0, {400, 800, 0, 0}},
      {"through hole", false, toepNone, psRound, false, true, ltSignal, 950, {1400, 1400, 0, 0}},
      {"slot", false, toepNone, psRound, true, true, ltSignal, 500, {900, 1700, 0, 0}},
      {"plated mount", false, toepNone, psRound, false, true, ltMount, 950, {950, 950, 0, 0}},
      {"bare mount", false, toepNone, psRound, false, false, ltMount, 950, {0, 0, 0, 0}},
  };
  // For the top toe: width 400 + 2 × 50 = 500, length 800 + 300 + 100 = 1200, and the centre
  // shifts (300 − 100) / 2 = 100 toward the toe. For the through hole: 950 + 2 × 200 = 1350,
  // rounded up to the 100 step, gives 1400.
  SetDrills({}, 100);
  for (const TCase &c : cases) {
    TLeadRec l;
    l.XSize = 400;
    l.YSize = 800;
    l.ToeSize = 300;
    l.HeelSize = 100;
    l.SideSize = 50;
    l.AnnularRing = 200;
    l.PADRound = 100;
    l.LeadSMT = c.SMT;
    l.Toe = c.Toe;
    l.PadShape = c.PadShape;
    l.Slot = c.Slot;
    l.Plated = c.Plated;
    l.LType = c.Type;
    l.Drill = c.Drill;
    const TPadSize p = PadSizeFromRules(l);
    EXPECT_EQ(p.Width, c.Pad.Width) << c.Name;
    EXPECT_EQ(p.Height, c.Pad.Height) << c.Name;
    EXPECT_EQ(p.DX, c.Pad.DX) << c.Name;
    EXPECT_EQ(p.DY, c.Pad.DY) << c.Name;
  }
  SetDrills({});
}

// The distributed rule files read without a complaint, every value in place.
TEST(PadRules, DistributedRuleFilesRead) {
  // The shipped files are copied under the names the readers look for. A failed copy stops the
  // test before reading.
  const QDir dist(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"));
  RuleFolder folder;
  for (const auto &[from, to] : {std::pair{"_Dist_IPC7351Rules.txt", IPCRulesFileName},
                                 std::pair{"_Dist_ThruRules.txt", ThruRulesFileName},
                                 std::pair{"_Dist_DrillRules.txt", DrillRulesFileName}})
    ASSERT_TRUE(QFile::copy(dist.filePath(from), QDir(folder.Path()).filePath(to))) << from;
  TPackEditState ed = NewState();
  ed.PackDataDir = folder.Path();
  TMessageRecorder recorder;
  ReadIPCRules(ed);
  ReadDrillRules(ed);
  EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join("; ").toStdString();
  const int types = int(ed.Form.IPCLeadType.size());
  ASSERT_GE(types, 4);
  for (int r = 0; r < types; ++r) {
    const TIPCRuleRow &row = ed.IPCRules[size_t(r)];
    // Every type has its round-offs and a courtyard excess that shrinks with the density.
    for (int col : {1, 3, 5, 7, 9, 11, 13, 15, 17})
      EXPECT_GT(row[size_t(col)], 0) << r << " column " << col + 1;
    // The courtyard columns 18 to 20 must strictly shrink from Max to Med to Min.
    EXPECT_GT(row[18], row[19]);
    EXPECT_GT(row[19], row[20]);
    EXPECT_GE(row[0], row[2]); // toe goal: Max at least Med
    EXPECT_GE(row[2], row[4]);
  }
  EXPECT_FALSE(ed.Form.BigHole.isEmpty());
  EXPECT_FALSE(ed.Form.PADRound.isEmpty());
  EXPECT_GT(DrillAdder, 0);
  ASSERT_GT(DrillSizeCount, 10);
  // The shipped drill sizes must be strictly increasing.
  for (int i = 1; i < DrillSizeCount; ++i)
    EXPECT_LT(DrillSizes[i - 1].Size, DrillSizes[i].Size);
  SetDrills({});
}

} // namespace
