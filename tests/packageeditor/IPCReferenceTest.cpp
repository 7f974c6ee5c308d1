// Land patterns computed from data-sheet dimensions with the distributed
// rule file, checked against what the IPC-7351B land-pattern calculator
// gives for the same parts at the nominal (Med.) density level.
//
// Reference calculation (IPC-7351B, section 3, land-pattern equations):
//   Z = Lmin + 2 JT + sqrt(CL^2 + F^2 + P^2)          outer land span
//   G = Smax' - 2 JH - sqrt(CS'^2 + F^2 + P^2)         inner land gap
//   X = Wmin + 2 JS + sqrt(CW^2 + F^2 + P^2)           land width
// with Smax = Lmax - 2 Tmin, Smin = Lmin - 2 Tmax, the S tolerance taken as
// the root of the sum of squares CS' = sqrt(CL^2 + 2 CT^2) and
// Smax' = Smax - (CS - CS') / 2; F = 0.05 mm (fabrication) and P = 0.025 mm
// (placement); Z and X rounded up, G down to 0.01 mm. Land length
// Y = (Z - G) / 2, land spacing C = (Z + G) / 2; courtyard = the larger of
// land pattern and body, plus the courtyard excess of 0.25 mm per side.
// Fillet goals (JT, JH, JS), density Med.:
//   flat ribbon L and gull-wing leads, pitch > 0.625 mm: 0.35, 0.35, 0.03
//   rectangular or square-end chip components, 1608 and larger: 0.35, -0.05, 0.00
//   bottom-only terminations, quad flat no-lead (QFN): 0.30, 0.00, -0.04
//
// The editor adds the goals to the maximum-material lead instead of
// stacking tolerances, so the parts are entered as a user would from their
// data sheets: lead span, terminal length and width at their maximum. The
// courtyard spacing is entered as the courtyard excess: the courtyard
// encloses the pads.
// Agreement within 0.05 mm is required (pad size, pad spacing, courtyard).

#include "IPC7351Reference.h"
#include "PackEditTestSupport.h"

#include "Messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace PackTest;

namespace {

constexpr double Tolerance = 0.05; // mm

double Mm(int32_t microns) {
  return microns / 1000.0;
}

// Editor state with the distributed rules read from a data folder.
class IPCReference : public ::testing::Test {
protected:
  void SetUp() override {
    const QDir dist(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"));
    const QDir data(dir_.path());
    ASSERT_TRUE(
        QFile::copy(dist.filePath("_Dist_IPC7351Rules.txt"), data.filePath(IPCRulesFileName)));
    ASSERT_TRUE(
        QFile::copy(dist.filePath("_Dist_ThruRules.txt"), data.filePath(ThruRulesFileName)));
    ed_ = NewState();
    ed_.PackDataDir = dir_.path();
    ReadIPCRules(ed_);
    ASSERT_TRUE(recorder_.Texts().isEmpty());
  }

  // Group 0 with the part's leads; lengths in µm.
  TLeadGroupRec &Part(TLeadArrayStype shape, int32_t pins, int32_t rows, int32_t pitch,
                      int32_t span, int32_t xSize, int32_t ySize, const QString &leadType) {
    TLeadGroupRec &g = ed_.Group();
    SetGroup(g, shape, pins, rows, pitch, span, xSize, ySize);
    g.RowLeadAlign = laOutside;
    g.PinLeadAlign = shape == ptGW ? laCenter : laOutside;
    g.PinShape = psRectangle;
    g.AppShape = asAuto;
    SelectIPCLeadType(ed_, leadType);
    EXPECT_EQ(g.DecalRuleName, leadType);
    return g;
  }

  const TLeadRec &Lead(const QString &name) {
    int32_t index = -1;
    for (size_t i = 0; i < ed_.CurPackage.Leads.size(); ++i)
      if (ed_.CurPackage.Leads[i].Name == name)
        index = int32_t(i);
    EXPECT_GE(index, 0) << name.toStdString();
    lastIndex_ = std::max(index, 0);
    return ed_.CurPackage.Leads[size_t(lastIndex_)];
  }
  const TID_DrawRecord &PadOf(const QString &name) {
    Lead(name);
    return ed_.CurPackage.Pads.Shapes[size_t(lastIndex_)];
  }

  QTemporaryDir dir_;
  TMessageRecorder recorder_;
  TPackEditState ed_;
  int32_t lastIndex_ = 0;
};

// SOIC-8, 3.9 mm body, 1.27 mm pitch (JEDEC MS-012, variation AA): lead span
// E 5.80-6.20, foot length L 0.40-1.27, lead width b 0.31-0.51, body
// D 4.80-5.00 x E1 3.80-4.00. IPC-7351B name SOIC127P600X175-8N.
TEST_F(IPCReference, Soic8) {
  const TLand ipc = IPC7351B({5.80, 6.20}, {0.40, 1.27}, {0.31, 0.51}, 0.35, 0.35, 0.03);
  Part(ptGW, 8, 2, 1270, 6200, 510, 1270, "Gull Wing Leads, Pitch > 0.625 mm");
  TID_Package &pkg = ed_.CurPackage;
  // The body outline, 5.00 x 4.00, drawn from the pins and counted in the courtyard.
  ed_.Form.OLShowBox = true;
  pkg.OLWidthAlign = laOutside; // pins reach x = ±2.16
  pkg.OLWidth = 340;
  pkg.OLHeightAlign = laInside; // inner pin ends at y = ±1.83
  pkg.OLHeight = 170;
  pkg.LineWidth = 0;
  pkg.CourtIncludeOutline = true;
  pkg.CourtX = 250;
  pkg.CourtY = 250;
  RegeneratePackage(ed_);
  ASSERT_EQ(pkg.Leads.size(), 8u);

  const TID_DrawRecord &pad1 = PadOf("1");
  const TID_DrawRecord &pad8 = PadOf("8");
  EXPECT_NEAR(Mm(pad1.XMax - pad1.XMin), ipc.X, Tolerance);
  EXPECT_NEAR(Mm(pad1.YMax - pad1.YMin), ipc.Y(), Tolerance);
  EXPECT_NEAR(Mm(pad8.Y - pad1.Y), ipc.C(), Tolerance);
  EXPECT_EQ(pad8.X, pad1.X);
  EXPECT_NEAR(Mm(PadOf("2").X - pad1.X), 1.27, 0.001);

  const double courtAlong = std::max(ipc.Z, 4.00) + 0.5;
  const double courtAcross = std::max(3 * 1.27 + ipc.X, 5.00) + 0.5;
  EXPECT_NEAR(Mm(pkg.CourtYMax - pkg.CourtYMin), courtAlong, Tolerance);
  EXPECT_NEAR(Mm(pkg.CourtXMax - pkg.CourtXMin), courtAcross, Tolerance);
}

// Chip resistor 0603 (1608 metric): length L 1.60 ± 0.15, width W 0.80 ±
// 0.15, terminal length T 0.30 ± 0.20. IPC-7351B name RESC1608X55N.
TEST_F(IPCReference, ChipResistor0603) {
  const TLand ipc = IPC7351B({1.45, 1.75}, {0.10, 0.50}, {0.65, 0.95}, 0.35, -0.05, 0.00);
  Part(ptDiscrete, 2, 1, 1750, 0, 500, 950, "Chip Components, 1608 (0603) and Larger");
  TID_Package &pkg = ed_.CurPackage;
  pkg.CourtX = 250;
  pkg.CourtY = 250;
  RegeneratePackage(ed_);
  ASSERT_EQ(pkg.Leads.size(), 2u);

  const TID_DrawRecord &pad1 = PadOf("1");
  const TID_DrawRecord &pad2 = PadOf("2");
  EXPECT_EQ(Lead("1").Toe, toepLeft);
  EXPECT_NEAR(Mm(pad1.YMax - pad1.YMin), ipc.X, Tolerance);
  EXPECT_NEAR(Mm(pad1.XMax - pad1.XMin), ipc.Y(), Tolerance);
  EXPECT_NEAR(Mm(pad2.X - pad1.X), ipc.C(), Tolerance);

  EXPECT_NEAR(Mm(pkg.CourtXMax - pkg.CourtXMin), ipc.Z + 0.5, Tolerance);
  EXPECT_NEAR(Mm(pkg.CourtYMax - pkg.CourtYMin), std::max(ipc.X, 0.95) + 0.5, Tolerance);
}

// QFN-16, 3 x 3 mm, 0.5 mm pitch (JEDEC MO-220): body D = E 2.90-3.10,
// terminal length L 0.30-0.50, width b 0.18-0.30, exposed pad 1.70.
// IPC-7351B name QFN50P300X300X80-17N.
TEST_F(IPCReference, Qfn16) {
  const TLand ipc = IPC7351B({2.90, 3.10}, {0.30, 0.50}, {0.18, 0.30}, 0.30, 0.00, -0.04);
  Part(ptQuad, 16, 4, 500, 3100, 300, 500, "Bottom Only Terminations (QFN, SON)");
  TID_Package &pkg = ed_.CurPackage;
  pkg.CenterWidth = pkg.CenterHeight = 1700;
  pkg.CourtX = pkg.CourtY = 250;
  ed_.Form.Pin1PosCBtn = true;
  RegeneratePackage(ed_);
  ASSERT_EQ(pkg.Leads.size(), 17u);

  const TID_DrawRecord &pad1 = PadOf("1");   // bottom row, left
  const TID_DrawRecord &pad12 = PadOf("12"); // top row, left
  const TID_DrawRecord &pad5 = PadOf("5");   // right column, bottom
  EXPECT_NEAR(Mm(pad1.XMax - pad1.XMin), ipc.X, Tolerance);
  EXPECT_NEAR(Mm(pad1.YMax - pad1.YMin), ipc.Y(), Tolerance);
  EXPECT_NEAR(Mm(pad12.Y - pad1.Y), ipc.C(), Tolerance);
  EXPECT_NEAR(Mm(2 * pad5.X), ipc.C(), Tolerance);
  EXPECT_NEAR(Mm(pad5.YMax - pad5.YMin), ipc.X, Tolerance); // turned on the columns
  EXPECT_EQ(Lead("17").PinType, ptCenter);

  EXPECT_NEAR(Mm(pkg.CourtXMax - pkg.CourtXMin), ipc.Z + 0.5, Tolerance);
  EXPECT_NEAR(Mm(pkg.CourtYMax - pkg.CourtYMin), ipc.Z + 0.5, Tolerance);
}

} // namespace
