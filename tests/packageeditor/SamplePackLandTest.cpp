// Every sample package against the land pattern of its data sheet: pad
// spacing (centre to centre across the part), pitch and pad size within
// 0.05 mm, the body outline of the data sheet's body, a courtyard round pads
// and body, and a pin-1 mark on the polarised parts.
//
// Surface-mount parts: the land pattern is the IPC-7351B one at the nominal
// density, computed from the package dimensions below by the equations of
// IPC7351Reference.h with the fillet goals of the distributed rule file.
// Through-hole parts and the connector without an IPC family: the land
// pattern their data sheets recommend. Dimensions in mm, min-max.

#include "DistributedPadRules.h"
#include "IPC7351Reference.h"
#include "SamplePackList.h"

#include "Messages.h"
#include "PackageIO.h"
#include "PadRules.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace PackTest;

namespace {

constexpr double Tolerance = 0.05; // mm

// Fillet goals (toe, heel, side) and courtyard excess of the rule file at
// the nominal density.
struct TGoals {
  double JT, JH, JS, Court;
};
constexpr TGoals ChipSmall{0.20, 0.00, 0.00, 0.15};  // chips smaller than 1608
constexpr TGoals ChipLarge{0.35, -0.05, 0.00, 0.25}; // chips 1608 and larger
constexpr TGoals Molded{0.15, 0.50, -0.05, 0.25};    // molded body, inward L leads
constexpr TGoals GullWide{0.35, 0.35, 0.03, 0.25};   // gull wing, pitch > 0.625
constexpr TGoals GullFine{0.35, 0.35, -0.02, 0.25};  // gull wing, pitch <= 0.625
constexpr TGoals NoLead{0.30, 0.00, -0.04, 0.25};    // bottom-only terminations
constexpr double NominalCourt = 0.25;                // the parts with a recommended land pattern

// How the pads face each other: across X (two-terminal parts), across Y (two
// rows), on all four sides, or in one row.
enum class TLayout { Chip, Rows, Quad, Row };

struct TLandCase {
  TLayout Layout;
  double Pitch;        // along a row, 0 for two-terminal parts
  TLand Land;          // Z, G (pads' outer and inner span), X (pad width)
  double BodyX, BodyY; // nominal body, X along the rows (chips: across the terminals)
  bool Polarised;
  double Court;        // courtyard excess each side
  double TabX = 0;     // a tab's pad width (its length is the leads'), 0 for none
  const char *Tab = ""; // the tab's pin name
};

// A part with a wide tab opposite its middle lead: the tab's pad as IPC-7351B
// makes it for the tab's width, its foot being the leads'.
TLandCase WithTab(TLandCase land, TDim L, TDim T, TDim tabW, TGoals j, const char *name) {
  land.TabX = IPC7351B(L, T, tabW, j.JT, j.JH, j.JS).X;
  land.Tab = name;
  return land;
}

TLandCase Ipc(TLayout layout, double pitch, TDim L, TDim T, TDim W, TGoals j, double bodyX,
              double bodyY, bool polarised = false) {
  return {layout, pitch, IPC7351B(L, T, W, j.JT, j.JH, j.JS), bodyX, bodyY, polarised, j.Court};
}

// A recommended land pattern: pad centres c apart, pads y long (across the
// part) and x wide.
TLandCase Given(TLayout layout, double pitch, double c, double y, double x, double bodyX,
                double bodyY, bool polarised = false) {
  return {layout, pitch, {c + y, c - y, x}, bodyX, bodyY, polarised, NominalCourt};
}

// L: length over the terminals (lead span, tip to tip); T: terminal or foot
// length; W: terminal or lead width.
const std::map<std::string, TLandCase> &DataSheets() {
  using L = TLayout;
  static const std::map<std::string, TLandCase> cases = {
      // Chip resistors and capacitors (EIA sizes): L, W and T as named.
      // 0402: L 1.00 ± 0.10, W 0.50 ± 0.05, T 0.25 ± 0.10.
      {"0402", Ipc(L::Chip, 0, {0.90, 1.10}, {0.15, 0.35}, {0.45, 0.55}, ChipSmall, 1.00, 0.50)},
      // 0603: L 1.60 ± 0.15, W 0.80 ± 0.15, T 0.30 ± 0.20.
      {"0603", Ipc(L::Chip, 0, {1.45, 1.75}, {0.10, 0.50}, {0.65, 0.95}, ChipLarge, 1.60, 0.80)},
      // 0805: L 2.00 ± 0.20, W 1.25 ± 0.15, T 0.40 ± 0.20.
      {"0805", Ipc(L::Chip, 0, {1.80, 2.20}, {0.20, 0.60}, {1.10, 1.40}, ChipLarge, 2.00, 1.25)},
      // 1206: L 3.20 ± 0.20, W 1.60 ± 0.15, T 0.50 ± 0.25.
      {"1206", Ipc(L::Chip, 0, {3.00, 3.40}, {0.25, 0.75}, {1.45, 1.75}, ChipLarge, 3.20, 1.60)},
      // 2512: L 6.35 ± 0.15, W 3.20 ± 0.15, T 0.60 ± 0.15.
      {"2512", Ipc(L::Chip, 0, {6.20, 6.50}, {0.45, 0.75}, {3.05, 3.35}, ChipLarge, 6.35, 3.20)},
      // Tantalum case B (EIA 3528-21): L 3.50 ± 0.20, body width 2.80 ± 0.20,
      // terminal width W1 2.20 ± 0.10, terminal length 0.80 ± 0.30.
      {"CASE-B",
       Ipc(L::Chip, 0, {3.30, 3.70}, {0.50, 1.10}, {2.10, 2.30}, Molded, 3.50, 2.80, true)},
      // Aluminium electrolytic 8 x 10 SMD: base 8.3 x 8.3, length over the
      // terminals 10.2 ± 0.3, terminal length 2.5 ± 0.3, width 0.9 ± 0.2.
      {"CAE-8X10",
       Ipc(L::Chip, 0, {9.90, 10.50}, {2.20, 2.80}, {0.70, 1.10}, Molded, 8.30, 8.30, true)},
      // Shielded power inductor 4 x 4: L 4.0 ± 0.2, electrodes 1.1 ± 0.2 long
      // and 3.4 ± 0.2 wide.
      {"IND-4X4", Ipc(L::Chip, 0, {3.80, 4.20}, {0.90, 1.30}, {3.20, 3.60}, Molded, 4.00, 4.00)},
      // SOD-123 and SOD-323: the soldering footprints of their data sheets.
      // The gull-wing nominal of their leads (SOD-323: lead span 2.50-2.70,
      // foot 0.20-0.45, width 0.25-0.40) asks for pads of 1.18 mm with 1.04
      // between them, about twice what boards use (see UsualLands below).
      // SOD-123: 4.19 over the pads, 2.36 between them, pads 1.22 wide;
      // body 2.55-2.85 x 1.40-1.80.
      {"SOD-123", Given(L::Chip, 0, (4.19 + 2.36) / 2, (4.19 - 2.36) / 2, 1.22, 2.70, 1.60, true)},
      // SOD-323: 2.85 over the pads, 1.60 between them, pads 0.83 wide; body
      // 1.60-1.80 x 1.15-1.35.
      {"SOD-323", Given(L::Chip, 0, (2.85 + 1.60) / 2, (2.85 - 1.60) / 2, 0.83, 1.70, 1.25, true)},
      // SOT-23 (TO-236): pins 1.90 apart in a row, lead span 2.10-2.64, foot
      // 0.30-0.60, lead width 0.30-0.50, body 2.80-3.04 x 1.20-1.40.
      {"SOT-23",
       Ipc(L::Rows, 1.90, {2.10, 2.64}, {0.30, 0.60}, {0.30, 0.50}, GullWide, 2.90, 1.30, true)},
      // SOT-223 (TO-261): three leads 2.30 apart, the tab opposite in line
      // with the middle one; lead span 6.70-7.30, foot 0.70-1.10, lead width
      // 0.60-0.84, tab width 2.90-3.10, body 6.30-6.70 x 3.30-3.70.
      {"SOT-223",
       WithTab(Ipc(L::Rows, 2.30, {6.70, 7.30}, {0.70, 1.10}, {0.60, 0.84}, GullWide, 6.50, 3.50,
                   true),
               {6.70, 7.30}, {0.70, 1.10}, {2.90, 3.10}, GullWide, "4")},
      // SOIC-8 (MS-012 AA): lead span 5.80-6.20, foot 0.40-1.27, lead width
      // 0.31-0.51, body 4.80-5.00 x 3.80-4.00.
      {"SOIC-8",
       Ipc(L::Rows, 1.27, {5.80, 6.20}, {0.40, 1.27}, {0.31, 0.51}, GullWide, 4.90, 3.90, true)},
      // LQFP-48 7 x 7 (MS-026 BBC): lead span 8.80-9.20 both ways, foot
      // 0.45-0.75, lead width 0.17-0.27.
      {"LQFP-48",
       Ipc(L::Quad, 0.50, {8.80, 9.20}, {0.45, 0.75}, {0.17, 0.27}, GullFine, 7.00, 7.00, true)},
      // QFN-24 4 x 4 (MO-220 VGGD): body 3.90-4.10 both ways, terminal length
      // 0.30-0.50, width 0.18-0.30.
      {"QFN-24",
       Ipc(L::Quad, 0.50, {3.90, 4.10}, {0.30, 0.50}, {0.18, 0.30}, NoLead, 4.00, 4.00, true)},
      // Crystal 3.2 x 2.5, four pads: pad centres 2.20 apart along the body,
      // rows over 2.50 ± 0.10, terminals 0.90 ± 0.10 deep and 1.20 ± 0.10
      // wide; pin 1 marked, as its data sheet marks it.
      {"3225",
       Ipc(L::Rows, 2.20, {2.40, 2.60}, {0.80, 1.00}, {1.10, 1.30}, NoLead, 3.20, 2.50, true)},
      // Tactile switch 6 x 6 SMD: leads 4.50 apart, lead span 8.10-8.50, foot
      // 1.00-1.50, lead width 0.70-1.00.
      {"SW-6X6",
       Ipc(L::Rows, 4.50, {8.10, 8.50}, {1.00, 1.50}, {0.70, 1.00}, GullWide, 6.00, 6.00)},
      // Pin header 2 x 5, 2.54 mm (0.64 mm square posts): rows 2.54 apart,
      // round pads of the shipped ring rules, 1.70 on 1.0 holes (the 0.35
      // ring of a medium hole, as boards have them); body 12.70 x 5.08.
      {"HDR-2X5", Given(L::Rows, 2.54, 2.54, 1.70, 1.70, 12.70, 5.08)},
      // Terminal block, 2 positions, 5.08 mm: round pads 2.00 on 1.3 holes
      // by the same rules; body 10.16 x 7.60.
      {"TB-2-508", Given(L::Chip, 0, 5.08, 2.00, 2.00, 10.16, 7.60)},
  };
  return cases;
}

double Mm(int32_t microns) {
  return microns / 1000.0;
}

struct TBox {
  double X0, Y0, X1, Y1;
  double CX() const { return (X0 + X1) / 2; }
  double CY() const { return (Y0 + Y1) / 2; }
  double W() const { return X1 - X0; }
  double H() const { return Y1 - Y0; }
  bool Holds(const TBox &b) const {
    return X0 <= b.X0 + 1e-6 && Y0 <= b.Y0 + 1e-6 && X1 >= b.X1 - 1e-6 && Y1 >= b.Y1 - 1e-6;
  }
};

TBox BoxOf(const TID_DrawRecord &s) {
  return {Mm(s.X + s.XMin), Mm(s.Y + s.YMin), Mm(s.X + s.XMax), Mm(s.Y + s.YMax)};
}

// A drawn figure by the middle of its line: the extent reaches half the
// line's width beyond it.
TBox LineBoxOf(const TID_DrawRecord &s) {
  const TBox b = BoxOf(s);
  const double h = Mm(s.Width) / 2;
  return {b.X0 + h, b.Y0 + h, b.X1 - h, b.Y1 - h};
}

// The sample as its library record holds it, the way the picker opens it.
class SamplePackLand : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(PackTest::CopyDistributedPadRules(dir_.path())); }
  TID_Package Made(const TSamplePack &s) {
    TPackageRec rec;
    QString error;
    EXPECT_TRUE(MakeSamplePackage(s, dir_.path(), rec, error)) << error.toStdString();
    // The record, whose count the picker and the line items show, counts
    // the live pins only (SOT-223: 4, not its 6 generated leads).
    EXPECT_EQ(rec.PinCount, SampleLiveLeads(s));
    TID_Package p;
    QString version;
    TextToPackage(rec.PackData, p, version);
    EXPECT_FALSE(PackageReadFailed);
    return p;
  }
  QTemporaryDir dir_;
  TMessageRecorder messages_;
};

// The pads of the part's leads (a centre pad aside), with pin 1's first;
// names beside them.
std::vector<TBox> LeadPads(const TID_Package &p, QStringList *names = nullptr) {
  std::vector<TBox> pads;
  for (const TLeadRec &l : p.Leads)
    if (!l.Deleted && l.PinType != ptCenter && l.ShapeID >= 0 && l.ShapeID < p.Pads.UsedShapes()) {
      const TBox b = BoxOf(p.Pads.Shapes[size_t(l.ShapeID)]);
      const bool first = l.Name == QLatin1String("1");
      pads.insert(first ? pads.begin() : pads.end(), b);
      if (names)
        names->insert(first ? 0 : names->size(), l.Name);
    }
  return pads;
}

// The exposed pad under the body, when the part has one.
bool CentrePad(const TID_Package &p, TBox &pad) {
  for (const TLeadRec &l : p.Leads)
    if (!l.Deleted && l.PinType == ptCenter && l.ShapeID >= 0 && l.ShapeID < p.Pads.UsedShapes()) {
      pad = BoxOf(p.Pads.Shapes[size_t(l.ShapeID)]);
      return true;
    }
  return false;
}

TEST_F(SamplePackLand, EverySampleHasItsDataSheetLandPattern) {
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    const auto it = DataSheets().find(s.Name);
    ASSERT_NE(it, DataSheets().end()) << "no data-sheet land pattern for " << s.Name;
    const TLandCase &want = it->second;
    const TID_Package p = Made(s);
    QStringList names;
    const std::vector<TBox> pads = LeadPads(p, &names);
    ASSERT_EQ(int(pads.size()), SampleLiveLeads(s) - (s.CenterPad > 0 ? 1 : 0));

    // The exposed pad at its own size: the fillet goals are the leads'.
    TBox centre{};
    ASSERT_EQ(CentrePad(p, centre), s.CenterPad > 0);
    if (s.CenterPad > 0) {
      EXPECT_NEAR(centre.W(), Mm(s.CenterPad), 0.001);
      EXPECT_NEAR(centre.H(), Mm(s.CenterPad), 0.001);
      EXPECT_NEAR(centre.CX(), 0, 0.001);
      EXPECT_NEAR(centre.CY(), 0, 0.001);
    }

    const double C = want.Land.C(), Y = want.Land.Y();
    std::vector<double> rowX; // pad centres of the row along the bottom
    for (size_t i = 0; i < pads.size(); ++i) {
      const TBox &b = pads[i];
      const bool tab = names[int(i)] == QLatin1String(want.Tab);
      const double X = tab ? want.TabX : want.Land.X;
      SCOPED_TRACE(testing::Message()
                   << "pad at " << b.CX() << "," << b.CY() << " size " << b.W() << " x " << b.H()
                   << "; want C " << C << ", " << Y << " x " << X);
      // Which way the pad faces the part's middle.
      bool acrossX = false;
      // Rows stand upright, pin 1 at the upper left: their pads face across X.
      switch (want.Layout) {
      case TLayout::Chip:
      case TLayout::Rows:
        acrossX = true;
        break;
      case TLayout::Quad:
        acrossX = std::abs(b.CX()) > std::abs(b.CY());
        break;
      case TLayout::Row:
        break;
      }
      const double along = acrossX ? b.W() : b.H(), across = acrossX ? b.H() : b.W();
      EXPECT_NEAR(along, Y, Tolerance);
      EXPECT_NEAR(across, X, Tolerance);
      if (want.Layout != TLayout::Row) {
        EXPECT_NEAR(2 * std::abs(acrossX ? b.CX() : b.CY()), C, Tolerance);
        // The gap between the pads facing each other across the part.
        const double inner = acrossX ? std::min(std::abs(b.X0), std::abs(b.X1))
                                     : std::min(std::abs(b.Y0), std::abs(b.Y1));
        EXPECT_NEAR(2 * inner, want.Land.G, Tolerance);
      }
      if (want.Layout == TLayout::Rows && b.CX() < 0)
        rowX.push_back(b.CY()); // the left row
      else if (want.Layout != TLayout::Rows && !acrossX && b.CY() <= 0.001)
        rowX.push_back(b.CX());
      if (tab) {
        // Opposite the leads, in line with the middle one.
        EXPECT_GT(b.CX(), 0);
        EXPECT_NEAR(b.CY(), 0, 0.001);
      }
    }
    EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^%1$").arg(want.Tab))).size(),
              *want.Tab ? 1 : 0);
    std::sort(rowX.begin(), rowX.end());
    for (size_t i = 1; i < rowX.size(); ++i)
      EXPECT_NEAR(rowX[i] - rowX[i - 1], want.Pitch, 0.001);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// What boards built with these parts use: the gap between the pad rows and
// the pads' length across the part (the paste of real boards and the land
// patterns of common libraries), and the hole of each through-hole part.
struct TUsualLand {
  const char *Name;
  double Gap, PadLength, Hole; // 0: not compared
  double Within;
};
const TUsualLand UsualLands[] = {
    {"SOD-323", 1.50, 0.60, 0, 0.12}, // a real board's paste
    {"SOD-123", 2.36, 0.91, 0, 0.10},
    {"SOT-223", 4.10, 2.00, 0, 0.10},
    {"SOIC-8", 3.00, 1.95, 0, 0.10},
    {"LQFP-48", 6.80, 1.50, 0, 0.10},
    {"QFN-24", 3.00, 0.85, 0, 0.10},
    {"1206", 1.80, 1.15, 0, 0.10},
    {"2512", 4.95, 1.15, 0, 0.10},
    {"HDR-2X5", 0, 0, 1.00, 0.001}, // 2.54 mm headers: about 1.0 mm holes
    {"TB-2-508", 0, 0, 1.30, 0.001},
};

TEST_F(SamplePackLand, SamplesHaveTheGapsAndHolesBoardsUse) {
  std::map<std::string, const TSamplePack *> samples;
  for (const TSamplePack &s : SamplePackList())
    samples[s.Name] = &s;
  for (const TUsualLand &u : UsualLands) {
    SCOPED_TRACE(u.Name);
    ASSERT_EQ(samples.count(u.Name), 1u);
    const TID_Package p = Made(*samples[u.Name]);
    const bool quad = samples[u.Name]->Group.Shape == ptQuad;
    double gap = 1e9, length = 0;
    for (const TLeadRec &l : p.Leads) {
      if (l.Deleted || l.PinType == ptCenter)
        continue;
      if (u.Hole > 0) {
        EXPECT_FALSE(l.LeadSMT);
        EXPECT_NEAR(Mm(l.Drill), u.Hole, u.Within) << "pin " << l.Name.toStdString();
      }
      const TBox b = BoxOf(p.Pads.Shapes[size_t(l.ShapeID)]);
      // Pads face each other across X (quads: those of the side columns).
      if (quad && std::abs(b.CX()) <= std::abs(b.CY()))
        continue;
      gap = std::min(gap, 2 * std::min(std::abs(b.X0), std::abs(b.X1)));
      length = std::max(length, b.W());
    }
    if (u.Gap > 0) {
      EXPECT_NEAR(gap, u.Gap, u.Within);
      EXPECT_NEAR(length, u.PadLength, u.Within);
    }
  }
}

// The zero orientation of IPC-7351B, which placement files assume: pin 1 at
// the upper left (the top of the left row or column), a two-lead part's pin
// 1 on the left.
TEST_F(SamplePackLand, EverySampleIsInTheUsualZeroOrientation) {
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    const TID_Package p = Made(s);
    QStringList names;
    const std::vector<TBox> pads = LeadPads(p, &names);
    ASSERT_FALSE(pads.empty());
    ASSERT_EQ(names[0], QLatin1String("1"));
    const TBox &one = pads[0];
    EXPECT_LT(one.CX(), 0);
    if (s.Group.Shape == ptDiscrete) {
      EXPECT_NEAR(one.CY(), 0, 0.001);
      continue;
    }
    EXPECT_GT(one.CY(), 0);
    for (const TBox &b : pads) {
      EXPECT_GE(b.CX(), one.CX() - 0.001) << "a pad left of pin 1";
      if (std::abs(b.CX() - one.CX()) < 0.001) {
        EXPECT_LE(b.CY(), one.CY() + 0.001) << "a pad above pin 1 in its column";
      }
    }
  }
}

TEST_F(SamplePackLand, EverySampleHasItsBodyACourtyardRoundBothAndPin1WhenPolarised) {
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    const auto it = DataSheets().find(s.Name);
    ASSERT_NE(it, DataSheets().end());
    const TLandCase &want = it->second;
    const TID_Package p = Made(s);
    ASSERT_GT(p.Outline.UsedShapes(), 0) << "no body outline";

    // The body: the outline's largest figure, the data sheet's nominal body.
    std::vector<TBox> figures, drawn;
    for (int32_t i = 0; i < p.Outline.UsedShapes(); ++i)
      if (!p.Outline.Shapes[size_t(i)].Deleted) {
        figures.push_back(LineBoxOf(p.Outline.Shapes[size_t(i)]));
        drawn.push_back(BoxOf(p.Outline.Shapes[size_t(i)]));
      }
    const auto largest =
        std::max_element(figures.begin(), figures.end(), [](const TBox &a, const TBox &b) {
          return a.W() * a.H() < b.W() * b.H();
        });
    const TBox body = *largest, bodyDrawn = drawn[size_t(largest - figures.begin())];
    figures.erase(largest);
    // Upright rows: the body's length along Y.
    const bool upright = want.Layout == TLayout::Rows;
    EXPECT_NEAR(body.W(), upright ? want.BodyY : want.BodyX, 0.01);
    EXPECT_NEAR(body.H(), upright ? want.BodyX : want.BodyY, 0.01);
    EXPECT_NEAR(body.CX(), 0, 0.01);
    EXPECT_NEAR(body.CY(), 0, 0.01);

    // The courtyard holds every pad and the body, with room round them.
    const TBox court{Mm(p.CourtXMin), Mm(p.CourtYMin), Mm(p.CourtXMax), Mm(p.CourtYMax)};
    const std::vector<TBox> pads = LeadPads(p);
    TBox all = bodyDrawn; // the body's line included
    for (int32_t i = 0; i < p.Pads.UsedShapes(); ++i) {
      const TID_DrawRecord &r = p.Pads.Shapes[size_t(i)];
      if (r.Deleted)
        continue;
      const TBox b = BoxOf(r);
      EXPECT_TRUE(court.Holds(b)) << "pad " << i;
      all = {std::min(all.X0, b.X0), std::min(all.Y0, b.Y0), std::max(all.X1, b.X1),
             std::max(all.Y1, b.Y1)};
    }
    // The terminals count too: a bottom-only terminal is wider than its pad.
    for (int32_t i = 0; i < p.Pins.UsedShapes(); ++i)
      if (const TID_DrawRecord &r = p.Pins.Shapes[size_t(i)]; !r.Deleted) {
        const TBox b = BoxOf(r);
        all = {std::min(all.X0, b.X0), std::min(all.Y0, b.Y0), std::max(all.X1, b.X1),
               std::max(all.Y1, b.Y1)};
      }
    EXPECT_TRUE(court.Holds(bodyDrawn));
    for (const TBox &figure : drawn)
      EXPECT_TRUE(court.Holds(figure)) << "a figure of the outline beyond the courtyard at "
                                       << figure.CX() << "," << figure.CY();
    EXPECT_NEAR(court.W(), all.W() + 2 * Mm(p.CourtX), 0.001);
    EXPECT_NEAR(court.H(), all.H() + 2 * Mm(p.CourtY), 0.001);
    EXPECT_NEAR(Mm(p.CourtX), want.Court, 0.001);
    EXPECT_NEAR(Mm(p.CourtY), want.Court, 0.001);

    // A polarised part shows which end pin 1 is at: a mark nearer pin 1
    // than the place opposite it; the others show the body alone.
    if (!want.Polarised) {
      EXPECT_TRUE(figures.empty()) << figures.size() << " marks on a part without polarity";
      continue;
    }
    ASSERT_FALSE(figures.empty()) << "no pin-1 mark";
    const TBox &pin1 = pads.at(0);
    for (const TBox &mark : figures) {
      const double toPin1 = std::hypot(mark.CX() - pin1.CX(), mark.CY() - pin1.CY());
      const double toOpposite = std::hypot(mark.CX() + pin1.CX(), mark.CY() + pin1.CY());
      EXPECT_LT(toPin1, toOpposite) << "mark at " << mark.CX() << "," << mark.CY();
    }
  }
}

} // namespace
