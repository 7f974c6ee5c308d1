/*
 * Tests for lead generation from lead groups. Each test builds a fresh editor state with NewState
 * and fills lead group 0 (sometimes more groups) with SetGroup and the naming, order and side
 * choices. It then runs GenerateLeads and checks CurPackage.Leads: names, positions in µm, toes,
 * sides and numbering. Parameterised suites keep one expected layout per case. OldLeads supplies
 * an earlier lead list, so locked values and manual pins can be carried into the new generation.
 * The Form's Pin1Pos flags choose where a quad's pin 1 is named.
 */
#include "PackEditTestSupport.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace PackTest;

namespace {

// One grid layout and its full expected result. Names, Positions and Toes are listed in generation
// order and must each hold Pins entries, because the test indexes Toes up to Pins. SMT stays true
// unless a case passes false, as the DIP case does.
struct TGridCase {
  const char *Name;
  TLeadArrayStype Shape;
  int32_t Pins, Rows, Pitch, RowPitch, XSize, YSize;
  TLeadAlign PinAlign, RowAlign;
  TPinNameStyle NameStyle;
  TPinNumOrder NumOrder;
  TPinColOrder ColOrder;
  QStringList Names;
  std::vector<TXY> Positions;
  std::vector<TToePosition> Toes;
  bool SMT = true;
};

// Holds no fixture state; each case builds its own editor state inside the test.
class GridStyles : public ::testing::TestWithParam<TGridCase> {};

// Worked example for GullWing8: four pins at pitch 1270, centred, give x = -1905, -635, 635, 1905.
// The row pitch of 6000 is measured between outside edges with 800 µm leads, so the rows sit at y
// = ±(6000 - 800) / 2 = ±2600.
TEST_P(GridStyles, NamesPositionsAndToes) {
  const TGridCase &c = GetParam();
  TPackEditState ed = NewState();
  TLeadGroupRec &g = ed.CurPackage.LeadGroups[0];
  SetGroup(g, c.Shape, c.Pins, c.Rows, c.Pitch, c.RowPitch, c.XSize, c.YSize);
  g.PinLeadAlign = c.PinAlign;
  g.RowLeadAlign = c.RowAlign;
  g.PinNameStyle = c.NameStyle;
  g.PinNumOrder = c.NumOrder;
  g.PinColOrder = c.ColOrder;
  g.LeadSMT = c.SMT;
  GenerateLeads(ed);

  const TID_Package &pkg = ed.CurPackage;
  // Asserting the count first stops the loop below from indexing past the end of Leads or Toes
  // when generation made too few leads.
  ASSERT_EQ(int(pkg.Leads.size()), c.Pins);
  EXPECT_EQ(Names(pkg), c.Names);
  EXPECT_EQ(Positions(pkg), c.Positions);
  // Every lead is expected to have Number and GroupPinID equal to its 0-based generation index,
  // group 0, the group's XSize, and OnTop with the group's default sides.
  for (int i = 0; i < c.Pins; ++i) {
    const TLeadRec &l = pkg.Leads[size_t(i)];
    EXPECT_EQ(l.Toe, c.Toes[size_t(i)]) << "lead " << i;
    EXPECT_EQ(l.Number, i);
    EXPECT_EQ(l.GroupPinID, i);
    EXPECT_EQ(l.GroupNumber, 0);
    EXPECT_EQ(l.XSize, c.XSize);
    EXPECT_EQ(l.LeadSMT, c.SMT);
    EXPECT_TRUE(l.OnTop);
  }
}

// One-letter aliases keep each case's toe table on a single line.
constexpr TToePosition B = toepBottom, T = toepTop, N = toepNone, L = toepLeft, R = toepRight;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LeadStyles, GridStyles,
    ::testing::Values(
        // SOIC-8 style: row pitch between outside edges, pins counter-clockwise.
        TGridCase{"GullWing8", ptGW, 8, 2, 1270, 6000, 400, 800, laCenter, laOutside, pnsNRow,
                  pnoCCW, pcoBtoT, {"1", "2", "3", "4", "8", "7", "6", "5"},
                  {{-1905, -2600}, {-635, -2600}, {635, -2600}, {1905, -2600},
                   {-1905, 2600}, {-635, 2600}, {635, 2600}, {1905, 2600}},
                  {B, B, B, B, T, T, T, T}},
        // DIP-8: through-hole, no toes.
        TGridCase{"Dip8", ptGW, 8, 2, 2540, 7620, 600, 600, laCenter, laCenter, pnsNRow,
                  pnoCCW, pcoBtoT, {"1", "2", "3", "4", "8", "7", "6", "5"},
                  {{-3810, -3810}, {-1270, -3810}, {1270, -3810}, {3810, -3810},
                   {-3810, 3810}, {-1270, 3810}, {1270, 3810}, {3810, 3810}},
                  {N, N, N, N, N, N, N, N}, false},
        TGridCase{"Sot23", ptGW, 3, 2, 1900, 2400, 500, 600, laCenter, laCenter, pnsNRow,
                  pnoCCW, pcoBtoT, {"1", "2", "3"}, {{-950, -1200}, {950, -1200}, {0, 1200}},
                  {B, B, T}},
        TGridCase{"FiveInTwoRows", ptGW, 5, 2, 1000, 2000, 300, 300, laCenter, laCenter, pnsNRow,
                  pnoCCW, pcoBtoT, {"1", "2", "3", "5", "4"},
                  {{-1000, -1000}, {0, -1000}, {1000, -1000}, {-1000, 1000}, {1000, 1000}},
                  {B, B, B, T, T}},
        TGridCase{"SixByRowRightToLeft", ptGW, 6, 2, 1000, 2000, 300, 300, laCenter, laCenter,
                  pnsNRow, pnoRtoL, pcoBtoT, {"3", "2", "1", "6", "5", "4"},
                  {{-1000, -1000}, {0, -1000}, {1000, -1000}, {-1000, 1000}, {0, 1000},
                   {1000, 1000}},
                  {B, B, B, T, T, T}},
        TGridCase{"SixByColumnCCW", ptGW, 6, 2, 1000, 2000, 300, 300, laCenter, laCenter,
                  pnsNCol, pnoCCW, pcoBtoT, {"1", "4", "5", "2", "3", "6"},
                  {{-1000, -1000}, {0, -1000}, {1000, -1000}, {-1000, 1000}, {0, 1000},
                   {1000, 1000}},
                  {B, B, B, T, T, T}},
        // Odd pin count under outside alignment: the middle pin stays on the axis.
        TGridCase{"OddRowOutside", ptGW, 3, 1, 1000, 0, 400, 400, laOutside, laCenter, pnsNRow,
                  pnoLtoR, pcoBtoT, {"1", "2", "3"}, {{-800, 0}, {0, 0}, {800, 0}}, {B, B, B}},
        TGridCase{"Bga3x3", ptBGA, 9, 3, 1000, 1000, 500, 500, laCenter, laCenter, pnsARow,
                  pnoLtoR, pcoTtoB, {"C1", "C2", "C3", "B1", "B2", "B3", "A1", "A2", "A3"},
                  {{-1000, -1000}, {0, -1000}, {1000, -1000}, {-1000, 0}, {0, 0}, {1000, 0},
                   {-1000, 1000}, {0, 1000}, {1000, 1000}},
                  {N, N, N, N, N, N, N, N, N}},
        // Row letters skip I: the ninth row is J.
        TGridCase{"BgaNineRows", ptBGA, 9, 9, 800, 800, 400, 400, laCenter, laCenter, pnsARow,
                  pnoLtoR, pcoTtoB, {"J1", "H1", "G1", "F1", "E1", "D1", "C1", "B1", "A1"},
                  {{0, -3200}, {0, -2400}, {0, -1600}, {0, -800}, {0, 0}, {0, 800}, {0, 1600},
                   {0, 2400}, {0, 3200}},
                  {N, N, N, N, N, N, N, N, N}},
        TGridCase{"BgaAlphaColumnsRightToLeft", ptBGA, 4, 2, 1000, 1000, 500, 500, laCenter,
                  laCenter, pnsACol, pnoRtoL, pcoBtoT, {"B1", "A1", "B2", "A2"},
                  {{-500, -500}, {500, -500}, {-500, 500}, {500, 500}}, {N, N, N, N}},
        // A chip part: pitch between the outside ends, toes outward.
        TGridCase{"Discrete", ptDiscrete, 2, 1, 2000, 0, 500, 800, laOutside, laCenter, pnsNRow,
                  pnoLtoR, pcoTtoB, {"1", "2"}, {{-750, 0}, {750, 0}}, {L, R}},
        TGridCase{"DiscreteTwoRows", ptDiscrete, 2, 2, 1000, 2000, 500, 500, laCenter, laCenter,
                  pnsNRow, pnoLtoR, pcoBtoT, {"1", "2"}, {{0, -1000}, {0, 1000}}, {B, T}}),
    [](const auto &info) { return std::string(info.param.Name); });
// clang-format on

namespace {

// Names of a two-row (or n-row) gull wing of 1.27 mm pitch, in generation
// order: the bottom row left to right, then the rows above.
QStringList GridNames(int32_t pins, int32_t rows, TPinNameStyle style, TPinNumOrder order,
                      TPinColOrder colOrder) {
  // Only the names are returned, so the fixed 1270 pitch, 5000 row pitch and 400 x 800 lead size
  // don't affect callers.
  TPackEditState ed = NewState();
  TLeadGroupRec &g = ed.CurPackage.LeadGroups[0];
  SetGroup(g, ptGW, pins, rows, 1270, 5000, 400, 800);
  g.PinNameStyle = style;
  g.PinNumOrder = order;
  g.PinColOrder = colOrder;
  GenerateLeads(ed);
  return Names(ed.CurPackage);
}

// Decimal texts from..to inclusive, empty when from > to. This is the sorted expectation for the
// numeric name styles.
QStringList NumberTexts(int32_t from, int32_t to) {
  QStringList texts;
  for (int32_t i = from; i <= to; ++i)
    texts << QString::number(i);
  return texts;
}

// One naming case. Names is in generation order (bottom row left to right first), not in
// pin-number order.
struct TGridNameCase {
  const char *Name;
  int32_t Pins, Rows;
  TPinNameStyle Style;
  TPinNumOrder Order;
  TPinColOrder ColOrder;
  QStringList Names; // generation order: bottom row left to right first
};

} // namespace

class GridPinNames : public ::testing::TestWithParam<TGridNameCase> {};

// Trace of FiveTopToBottomCCW: the bottom row holds three pins and the top row two. Counting
// starts at the top right, so the top row reads "2", "1" left to right and the bottom row
// continues "3", "4", "5". In generation order that gives {"3","4","5","2","1"}.
TEST_P(GridPinNames, InTheOrderTheChoiceNames) {
  const TGridNameCase &c = GetParam();
  EXPECT_EQ(GridNames(c.Pins, c.Rows, c.Style, c.Order, c.ColOrder), c.Names);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ShortRowFirstOrLast, GridPinNames,
    ::testing::Values(
        // Counter-clockwise seen from the top: with the top row first, it
        // runs right to left and the bottom row comes back left to right.
        TGridNameCase{"FiveTopToBottomCCW", 5, 2, pnsNRow, pnoCCW, pcoTtoB, {"3", "4", "5", "2", "1"}},
        TGridNameCase{"SixTopToBottomCCW", 6, 2, pnsNRow, pnoCCW, pcoTtoB, {"4", "5", "6", "3", "2", "1"}},
        TGridNameCase{"FiveBottomToTopCCW", 5, 2, pnsNRow, pnoCCW, pcoBtoT, {"1", "2", "3", "5", "4"}},
        TGridNameCase{"FiveTopToBottomLeftToRight", 5, 2, pnsNRow, pnoLtoR, pcoTtoB, {"3", "4", "5", "1", "2"}},
        TGridNameCase{"SixTopToBottomLeftToRight", 6, 2, pnsNRow, pnoLtoR, pcoTtoB, {"4", "5", "6", "1", "2", "3"}},
        TGridNameCase{"FiveBottomToTopRightToLeft", 5, 2, pnsNRow, pnoRtoL, pcoBtoT, {"3", "2", "1", "5", "4"}},
        TGridNameCase{"FiveTopToBottomRightToLeft", 5, 2, pnsNRow, pnoRtoL, pcoTtoB, {"5", "4", "3", "2", "1"}},
        TGridNameCase{"ThreeRightToLeft", 3, 2, pnsNRow, pnoRtoL, pcoBtoT, {"2", "1", "3"}},
        TGridNameCase{"SevenRightToLeft", 7, 2, pnsNRow, pnoRtoL, pcoBtoT, {"4", "3", "2", "1", "7", "6", "5"}},
        TGridNameCase{"SevenInThreeRowsTopToBottomCCW", 7, 3, pnsNRow, pnoCCW, pcoTtoB,
                      {"7", "6", "5", "2", "3", "4", "1"}},
        // By columns: the short row's pins belong to the columns they stand in.
        TGridNameCase{"FiveByColumnBottomToTop", 5, 2, pnsNCol, pnoLtoR, pcoBtoT, {"1", "3", "4", "2", "5"}},
        TGridNameCase{"FiveByColumnTopToBottomCCW", 5, 2, pnsNCol, pnoCCW, pcoTtoB, {"2", "3", "5", "1", "4"}},
        TGridNameCase{"SevenByColumnRightToLeft", 7, 2, pnsNCol, pnoRtoL, pcoBtoT,
                      {"7", "5", "3", "1", "6", "4", "2"}},
        // Letter names count the places in each row from 1.
        TGridNameCase{"FiveLettersRightToLeft", 5, 2, pnsARow, pnoRtoL, pcoBtoT, {"A3", "A2", "A1", "B2", "B1"}},
        TGridNameCase{"FiveLetterColumnsTopToBottom", 5, 2, pnsACol, pnoLtoR, pcoTtoB, {"A2", "B2", "C2", "A1", "B1"}}),
    [](const auto &info) { return std::string(info.param.Name); });
// clang-format on

// Every numbering choice, odd and even counts, short last rows of one, two
// and more pins: the numbers are 1..N, each once; letter names are unique
// and count 1..m along each row.
TEST(LeadGen, GridNumbersAreOneToNEachOnceForEveryChoice) {
  // Pairs are {pins, rows}. They cover a single pin, a single row, and last rows short by one or
  // more pins.
  const std::pair<int32_t, int32_t> counts[] = {{1, 1}, {4, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2},
                                                {7, 2}, {8, 2}, {7, 3}, {8, 3}, {9, 3}, {10, 4}};
  // 4 styles x 3 orders x 2 row orders x 12 counts makes 288 layouts.
  for (TPinNameStyle style : {pnsNRow, pnsNCol, pnsARow, pnsACol})
    for (TPinNumOrder order : {pnoLtoR, pnoCCW, pnoRtoL})
      for (TPinColOrder colOrder : {pcoTtoB, pcoBtoT})
        for (const auto &[pins, rows] : counts) {
          SCOPED_TRACE(testing::Message() << "style " << style << " order " << order << " rows "
                                          << colOrder << " pins " << pins << "/" << rows);
          QStringList names = GridNames(pins, rows, style, order, colOrder);
          ASSERT_EQ(names.size(), pins);
          // Numeric names are sorted by integer value so that "10" comes after "9"; plain string
          // order would put it after "1".
          if (style == pnsNRow || style == pnsNCol) {
            std::sort(names.begin(), names.end(),
                      [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
            EXPECT_EQ(names, NumberTexts(1, pins));
          } else {
            // For letter names only uniqueness is tested: any duplicate would make the set smaller
            // than pins.
            EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), pins);
          }
        }
}

// A later group's numbers follow the earlier groups' whatever its choice.
TEST(LeadGen, LaterGroupNumbersFollowOnWithAShortRow) {
  // Group 0 takes numbers 1 to 4, so the five-pin second group uses 5 to 9. It has the same layout
  // as FiveTopToBottomCCW ({"3","4","5","2","1"}) shifted by 4, which gives {"7","8","9","6","5"}.
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 4, 2, 1000, 3000, 300, 300);
  // Copied after SetGroup, so the second group shares group 0's geometry and differs only in count
  // and naming.
  TLeadGroupRec second = ed.CurPackage.LeadGroups[0];
  second.PinCount = 5;
  second.PinNameStyle = pnsNRow;
  second.PinNumOrder = pnoCCW;
  second.PinColOrder = pcoTtoB;
  ed.CurPackage.LeadGroups.push_back(second);
  GenerateLeads(ed);
  QStringList later;
  for (const TLeadRec &l : ed.CurPackage.Leads)
    if (l.GroupNumber == 1)
      later << l.Name;
  EXPECT_EQ(later, QStringList({"7", "8", "9", "6", "5"}));
}

TEST(LeadGen, ThroughHoleLeadsGetPlatingRingAndNoToe) {
  TPackEditState ed = NewState();
  TLeadGroupRec &g = ed.CurPackage.LeadGroups[0];
  SetGroup(g, ptGW, 4, 2, 2540, 7620, 600, 600);
  g.LeadSMT = false;
  g.Plated = true;
  g.LType = ltSignal;
  // Clearing Leads makes the generation start from an empty lead list.
  ed.CurPackage.Leads.clear();
  GenerateLeads(ed);
  ASSERT_EQ(ed.CurPackage.Leads.size(), 4u);
  for (const TLeadRec &l : ed.CurPackage.Leads) {
    EXPECT_EQ(l.Toe, toepNone);
    EXPECT_TRUE(l.Plated);
    EXPECT_FALSE(l.LeadSMT);
    EXPECT_EQ(l.AnnularRing, g.SmallHoleRing); // drill 0 until the pads are built
  }
}

// A two-row gull wing would otherwise give bottom and top toes; with dtLeft every lead is expected
// to get toepLeft.
TEST(LeadGen, DefaultToeOverridesTheStyle) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 4, 2, 1000, 3000, 300, 300);
  ed.CurPackage.LeadGroups[0].DefaultToe = dtLeft;
  GenerateLeads(ed);
  for (const TLeadRec &l : ed.CurPackage.Leads)
    EXPECT_EQ(l.Toe, toepLeft);
}

// Top lists the expected side of each place within a four-pin group. The second group is checked
// against the same list through i % 4, so its places count from 0 again.
TEST(LeadGen, SidesFollowEachPinsPlaceInItsGroup) {
  struct TCase {
    TConSide Sides;
    std::vector<bool> Top;
  };
  const TCase cases[] = {
      {csAllTop, {true, true, true, true}},   {csAllBottom, {false, false, false, false}},
      {csOddTop, {true, false, true, false}}, {csOddBottom, {false, true, false, true}},
      {cs1NTop, {true, true, false, false}},  {cs1NBottom, {false, false, true, true}}};
  for (const TCase &c : cases) {
    TPackEditState ed = NewState();
    SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 4, 1, 1000, 0, 300, 300);
    // A second group numbered after the first gets the same assignment.
    ed.CurPackage.LeadGroups.push_back(ed.CurPackage.LeadGroups[0]);
    for (TLeadGroupRec &g : ed.CurPackage.LeadGroups) {
      g.ConSides = c.Sides;
      // Distinct offsets show which one each lead took: 11 for top leads, 22 for bottom leads.
      g.ConTopX = 11;
      g.ConBotX = 22;
    }
    GenerateLeads(ed);
    ASSERT_EQ(ed.CurPackage.Leads.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
      const TLeadRec &l = ed.CurPackage.Leads[i];
      EXPECT_EQ(l.OnTop, c.Top[i % 4]) << "sides " << c.Sides << " lead " << i;
      EXPECT_EQ(l.ConOffsetX, l.OnTop ? 11 : 22);
    }
  }
}

// Trace: lead 0 keeps its locked x of 5555 but gets its name regenerated as "1". Lead 1 keeps the
// locked name GND but is placed afresh at x = 0, the middle of three pins at pitch 1000. The
// manual lead 2 is replaced at its place by a generated auto lead "3" and is itself appended as a
// fourth lead with Number 3.
TEST(LeadGen, LocksSurviveAndOnlyGeneratedLeadsAreTemplates) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 3, 1, 1000, 0, 300, 300);
  GenerateLeads(ed);
  TLeadArray leads = ed.CurPackage.Leads;
  leads[0].XPosition = 5555;
  leads[0].LockedPos = true;
  leads[1].Name = QStringLiteral("GND");
  leads[1].LockedName = true;
  leads[2].PinType = ptManual; // kept as it is, never the template of a generated lead
  leads[2].Name = QStringLiteral("M");

  // OldLeads is the input that carries values over; Leads is cleared so nothing is read from the
  // current list.
  ed.OldLeads = leads;
  ed.CurPackage.Leads.clear();
  GenerateLeads(ed);
  const TLeadArray &now = ed.CurPackage.Leads;
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now[0].XPosition, 5555);
  EXPECT_EQ(now[0].Name, "1");
  EXPECT_EQ(now[1].Name, "GND");
  EXPECT_EQ(now[1].XPosition, 0);
  EXPECT_EQ(now[2].Name, "3");
  EXPECT_EQ(now[2].PinType, ptAuto);
  EXPECT_EQ(now[3].Name, "M");
  EXPECT_EQ(now[3].PinType, ptManual);
  EXPECT_EQ(now[3].Number, 3);
}

// A group with zero rows leaves the package invalid and produces no leads at all.
TEST(LeadGen, GroupWithoutRowsMakesThePackageInvalid) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 4, 0, 1000, 1000, 300, 300);
  GenerateLeads(ed);
  EXPECT_FALSE(ed.PackageValid);
  EXPECT_TRUE(ed.CurPackage.Leads.empty());
}

TEST(LeadGen, LaterGroupsContinueTheRunningNumber) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 0, 1, 1000, 0, 300, 300);
  TLeadGroupRec second = ed.CurPackage.LeadGroups[0];
  second.PinCount = 2;
  ed.CurPackage.LeadGroups.push_back(second);
  GenerateLeads(ed);
  ASSERT_EQ(ed.CurPackage.Leads.size(), 2u);
  EXPECT_EQ(ed.CurPackage.Leads[0].Number, 1); // group 0 has none
  EXPECT_EQ(ed.CurPackage.Leads[1].Number, 2);
  EXPECT_EQ(ed.CurPackage.Leads[0].GroupNumber, 1);

  // With three pins in group 0, the first lead of group 1 gets Number 3 and name "4", and its
  // GroupPinID starts again at 0.
  ed.CurPackage.LeadGroups[0].PinCount = 3;
  ed.CurPackage.Leads.clear();
  GenerateLeads(ed);
  ASSERT_EQ(ed.CurPackage.Leads.size(), 5u);
  EXPECT_EQ(ed.CurPackage.Leads[3].Number, 3);
  EXPECT_EQ(ed.CurPackage.Leads[3].Name, "4");
  EXPECT_EQ(ed.CurPackage.Leads[3].GroupPinID, 0);
}

// PosA and PosB drive Pin1PosABtn and Pin1PosBBtn; when both are false, the test sets Pin1PosCBtn
// instead.
struct TQuadCase {
  const char *Name;
  bool PosA, PosB;
  QStringList Names;
};

class QuadNames : public ::testing::TestWithParam<TQuadCase> {};

// Names are listed in generation order: bottom row left to right, right column bottom to top, top
// row left to right, left column bottom to top. For BottomLeft that reads 1 to 8, then 12 down to
// 9 and 16 down to 13, because the count runs counter-clockwise.
TEST_P(QuadNames, CounterClockwiseFromPinOne) {
  const TQuadCase &c = GetParam();
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptQuad, 16, 4, 500, 3000, 300, 800);
  ed.Form.Pin1PosABtn = c.PosA;
  ed.Form.Pin1PosBBtn = c.PosB;
  ed.Form.Pin1PosCBtn = !c.PosA && !c.PosB;
  GenerateLeads(ed);
  EXPECT_EQ(Names(ed.CurPackage), c.Names);
}

INSTANTIATE_TEST_SUITE_P(Pin1Positions, QuadNames,
                         ::testing::Values(TQuadCase{"BottomLeft",
                                                     false,
                                                     false,
                                                     {"1", "2", "3", "4", "5", "6", "7", "8", "12",
                                                      "11", "10", "9", "16", "15", "14", "13"}},
                                           TQuadCase{"TopCenter",
                                                     true,
                                                     false,
                                                     {"7", "8", "9", "10", "11", "12", "13", "14",
                                                      "2", "1", "16", "15", "6", "5", "4", "3"}},
                                           TQuadCase{"LeftCenter",
                                                     false,
                                                     true,
                                                     {"3", "4", "5", "6", "7", "8", "9", "10", "14",
                                                      "13", "12", "11", "2", "1", "16", "15"}}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Trace: four pins per side at pitch 500, centred, give ±250 and ±750. Outside alignment with 800
// µm leads puts the rows at ±(3000 - 800) / 2 = ±1100 and the columns at ±(4000 - 800) / 2 =
// ±1600.
TEST(LeadGen, QuadSidesPositionsSizesAndToes) {
  TPackEditState ed = NewState();
  TLeadGroupRec &g = ed.CurPackage.LeadGroups[0];
  SetGroup(g, ptQuad, 16, 4, 500, 3000, 300, 800);
  g.ColPitch = 4000;
  g.RowLeadAlign = laOutside;
  g.PinLeadAlign = laOutside;
  g.ConTopY = 7;
  GenerateLeads(ed);
  const TID_Package &pkg = ed.CurPackage;
  ASSERT_EQ(pkg.Leads.size(), 16u);
  const std::vector<TXY> expected = {
      {-750, -1100}, {-250, -1100}, {250, -1100}, {750, -1100}, // bottom, toward the centre
      {1600, -750},  {1600, -250},  {1600, 250},  {1600, 750},  // right column
      {-750, 1100},  {-250, 1100},  {250, 1100},  {750, 1100},  // top row
      {-1600, -750}, {-1600, -250}, {-1600, 250}, {-1600, 750}, // left column
  };
  EXPECT_EQ(Positions(pkg), expected);
  const TToePosition toes[4] = {toepBottom, toepRight, toepTop, toepLeft};
  for (int i = 0; i < 16; ++i) {
    const TLeadRec &l = pkg.Leads[size_t(i)];
    // Sides 1 and 3 of the generation order are the columns; their leads are expected with XSize
    // and YSize swapped.
    const bool column = (i / 4) % 2 == 1;
    EXPECT_EQ(l.XSize, column ? 800 : 300) << i;
    EXPECT_EQ(l.YSize, column ? 300 : 800) << i;
    EXPECT_EQ(l.Toe, toes[i / 4]) << i;
    // Only the bottom-row leads are expected with ConTopY as given; leads on the other three sides
    // get its negative.
    EXPECT_EQ(l.ConOffsetY, i < 4 ? 7 : -7) << i;
  }
}

// 17 = 4 x 4 + 1; the extra pin is expected on the right column, giving 5 leads there against 4 on
// the left.
TEST(LeadGen, QuadOddRemainderGoesToTheRightColumn) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptQuad, 17, 4, 500, 3000, 300, 800);
  GenerateLeads(ed);
  int right = 0, left = 0;
  for (const TLeadRec &l : ed.CurPackage.Leads) {
    right += l.Toe == toepRight;
    left += l.Toe == toepLeft;
  }
  EXPECT_EQ(right, 5);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(ed.CurPackage.Leads.size(), 17u);
}

// The "1 to N top" choice is checked against the pin names here, not against generation places.
TEST(LeadGen, QuadSidesUseTheCounterClockwiseOrder) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptQuad, 16, 4, 500, 3000, 300, 800);
  ed.CurPackage.LeadGroups[0].ConSides = cs1NTop;
  GenerateLeads(ed);
  // Pins 1 to 8 (bottom row and right column) on top, 9 to 16 below.
  for (const TLeadRec &l : ed.CurPackage.Leads)
    EXPECT_EQ(l.OnTop, l.Name.toInt() <= 8) << l.Name.toStdString();
}

// A quad's sides go by each lead's place counter-clockwise from the bottom
// left, counted from 0 as on the grids, wherever pin 1 is named: "1 to N/2
// on top" gives each half its 8 pins, and odd/even alternates round every
// corner.
TEST(LeadGen, QuadSidesAreTheSameForEveryPin1Position) {
  struct TPin1 {
    const char *Name;
    bool A, B, C;
  };
  const TPin1 positions[] = {{"Top Center", true, false, false},
                             {"Left Center", false, true, false},
                             {"Bottom Left", false, false, true},
                             {"none chosen", false, false, false}};
  // In generation order: bottom row and top row left to right, right and
  // left column bottom to top (1 = top side).
  struct TSides {
    TConSide Sides;
    const char *Top;
  };
  const TSides sides[] = {{cs1NTop, "1111 1111 0000 0000"},
                          {cs1NBottom, "0000 0000 1111 1111"},
                          {csOddTop, "1010 1010 0101 0101"},
                          {csOddBottom, "0101 0101 1010 1010"}};
  for (const TPin1 &p : positions) {
    for (const TSides &c : sides) {
      SCOPED_TRACE(std::string(p.Name) + " sides " + std::to_string(c.Sides));
      TPackEditState ed = NewState();
      TLeadGroupRec &g = ed.CurPackage.LeadGroups[0];
      SetGroup(g, ptQuad, 16, 4, 500, 3000, 300, 800);
      g.ConSides = c.Sides;
      ed.Form.Pin1PosABtn = p.A;
      ed.Form.Pin1PosBBtn = p.B;
      ed.Form.Pin1PosCBtn = p.C;
      GenerateLeads(ed);
      ASSERT_EQ(ed.CurPackage.Leads.size(), 16u);
      QString top;
      for (const TLeadRec &l : ed.CurPackage.Leads) {
        // A space before every fourth GroupPinID splits the string into the four sides, matching
        // the layout of the expected strings.
        if (!top.isEmpty() && l.GroupPinID % 4 == 0)
          top += u' ';
        top += l.OnTop ? u'1' : u'0';
      }
      EXPECT_EQ(top, QString::fromLatin1(c.Top));
    }
  }
}

// Leads of group 0 in OldLeads are kept and sorted by GroupPinID; the group-1 lead is expected to
// be dropped. RowCount 0 still leaves the package valid.
TEST(LeadGen, OtherStyleKeepsTheWizardLeadsOfGroupZero) {
  TPackEditState ed = NewState();
  TLeadGroupRec &g = ed.CurPackage.LeadGroups[0];
  g.Shape = ptOther;
  g.RowCount = 0; // not checked for this style
  TLeadRec a, b, other;
  a.GroupNumber = b.GroupNumber = 0;
  a.GroupPinID = 1;
  b.GroupPinID = 0;
  a.Name = QStringLiteral("P1");
  b.Name = QStringLiteral("P2");
  other.GroupNumber = 1;
  ed.OldLeads = {a, other, b};
  GenerateLeads(ed);
  EXPECT_TRUE(ed.PackageValid);
  EXPECT_EQ(Names(ed.CurPackage), QStringList({"P2", "P1"})); // sorted by group pin id
}

// The generated pins take Numbers 0 to 3, so the manual pin's requested 2 is taken; it is expected
// to get 4, with its name and position unchanged.
TEST(LeadGen, ManualPinsKeepTheirPlaceAndFindAFreeNumber) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 4, 1, 1000, 0, 300, 300);
  TLeadRec manual;
  manual.PinType = ptManual;
  manual.GroupNumber = 0;
  manual.GroupPinID = 4;
  manual.Number = 2; // taken by a generated pin
  manual.Name = QStringLiteral("TP");
  manual.XPosition = 4321;
  ed.OldLeads = {manual};
  GenerateLeads(ed);
  ASSERT_EQ(ed.CurPackage.Leads.size(), 5u);
  const TLeadRec &kept = ed.CurPackage.Leads[4];
  EXPECT_EQ(kept.Name, "TP");
  EXPECT_EQ(kept.XPosition, 4321);
  EXPECT_EQ(kept.Number, 4);
}

// 10 µm in one direction is not enough and 11 x 11 is. The centre lead is appended after the 16
// generated leads (Number 16, name "17") and centred at x = 0. Its size text is expected to match
// Form.CenterWidth, which the test sets to the same value.
TEST(LeadGen, CentrePinOnlyWhenLargerThanTenMicrometresBothWays) {
  struct TCase {
    int32_t W, H;
    bool Made;
  };
  for (const TCase &c : {TCase{10, 500, false}, TCase{11, 11, true}, TCase{2000, 1500, true}}) {
    TPackEditState ed = NewState();
    SetGroup(ed.CurPackage.LeadGroups[0], ptQuad, 16, 4, 500, 3000, 300, 800);
    ed.CurPackage.CenterWidth = c.W;
    ed.CurPackage.CenterHeight = c.H;
    ed.Form.CenterWidth = QString::number(c.W);
    GenerateLeads(ed);
    ASSERT_EQ(ed.CurPackage.Leads.size(), c.Made ? 17u : 16u) << c.W << "x" << c.H;
    if (!c.Made)
      continue;
    const TLeadRec &centre = ed.CurPackage.Leads.back();
    EXPECT_EQ(centre.PinType, ptCenter);
    EXPECT_EQ(centre.Number, 16);
    EXPECT_EQ(centre.Name, "17");
    EXPECT_EQ(centre.GroupPinID, 17);
    EXPECT_EQ(centre.LType, ltMount);
    EXPECT_EQ(centre.PinShape, psRectangle);
    EXPECT_EQ(centre.XSizeText, QString::number(c.W));
    EXPECT_EQ(centre.XPosition, 0);
  }
}

// After eight leads the next id in group 0 is 8; group 1 has no leads and starts at 0. Deleting
// the group keeps all eight entries and only marks them Deleted.
TEST(LeadGen, GroupPinIdsAndDeletingAGroup) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 8, 2, 1000, 3000, 300, 300);
  GenerateLeads(ed);
  EXPECT_EQ(NextGroupPinID(ed, 0), 8);
  EXPECT_EQ(NextGroupPinID(ed, 1), 0);
  DeleteGroupLeads(ed, 0);
  EXPECT_EQ(ed.CurPackage.Leads.size(), 8u);
  for (const TLeadRec &l : ed.CurPackage.Leads)
    EXPECT_TRUE(l.Deleted);
}

// The sort key is (group, group pin id). Equal keys keep their input order, so c comes before e at
// (0,1) and b before d at (0,2); a, in group 1, comes last.
TEST(LeadGen, SortKeepsEqualKeysInOrder) {
  TPackEditState ed = NewState();
  auto lead = [](int32_t group, int32_t pin, const char *name) {
    TLeadRec l;
    l.GroupNumber = group;
    l.GroupPinID = pin;
    l.Name = QString::fromLatin1(name);
    return l;
  };
  ed.CurPackage.Leads = {lead(1, 0, "a"), lead(0, 2, "b"), lead(0, 1, "c"), lead(0, 2, "d"),
                         lead(0, 1, "e")};
  SortLeadsByGroupPin(ed);
  EXPECT_EQ(Names(ed.CurPackage), QStringList({"c", "e", "b", "d", "a"}));
}

// The expected values fit -(n - 1) x pitch / 2: for 4 pins at 1270 that is -3 x 635 = -1905, and a
// single pin starts at 0.
TEST(LeadGen, CentringStart) {
  EXPECT_EQ(CentringStart(1, 1000), 0);
  EXPECT_EQ(CentringStart(2, 1000), -500);
  EXPECT_EQ(CentringStart(3, 1000), -1000);
  EXPECT_EQ(CentringStart(4, 1270), -1905);
}

} // namespace
