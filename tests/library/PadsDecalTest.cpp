/*
 * Tests the PADS decal and part-type export: text built in memory by BuildPADSDecal, .d and .p
 * files written by WritePADSDecal, length formatting by PadsLength, and the decal-name checks.
 * Test packages are either built in mils by PackageOf, one pad shape and one pin rectangle per
 * lead, or loaded from a fixture file by GoldenPackage. DecalLines and StackLines cut the built
 * text into lines so expected lines can be compared directly. ReadDecalStructure walks a decal
 * file by the counts in its decal line, and is run on outside samples and on this code's own
 * output. The file tests run in a temporary home with a message recorder, and several check that a
 * refused package leaves existing files byte for byte.
 */
#include "PadsDecal.h"

#include "Messages.h"
#include "PackageIO.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Converts mils to the package's micron units, so test sizes can be written in mils and compared
// with the mil text PADS gets in "I" units.
int32_t Mils(int32_t mils) {
  return MilsToMicrons(mils);
}

// The fixture package with the pad of its live lead made a polygon (so the
// export has copper, an outline polyline and an outline circle).
TID_Package GoldenPackage() {
  TID_Package package;
  InitPackage(package);
  QString version;
  // The version read from the fixture is not used; only the filled package matters here.
  TextToPackage(ReadTextFile(TestSupport::DataPath("package/package_0.52.txt")), package, version);
  TID_DrawRecord &pad = package.Pads.Shapes[0];
  pad.GraphicType = TID_GraphicType::Polygon;
  // Four x,y corner pairs, so XYCount is the number of values, 8, not the number of corners.
  pad.XYList = {-400, -850, 400, -850, 400, 850, -400, 850};
  pad.XYCount = 8;
  return package;
}

// A package in mils with one lead per pad shape given.
struct TLeadSpec {
  // The defaults describe a plated surface-mount pad on top with no drill and no slot; an empty
  // Name lets PackageOf number the lead.
  TLeadSpec(TID_GraphicType padType, int32_t w, int32_t h, bool smt = true, bool top = true,
            int32_t drill = 0, bool plated = true, bool slot = false, const QString &name = {})
      : PadType(padType), W(w), H(h), SMT(smt), Top(top), Drill(drill), Plated(plated), Slot(slot),
        Name(name) {}
  TID_GraphicType PadType;
  int32_t W, H; // mils
  bool SMT;
  bool Top;
  int32_t Drill; // mils
  bool Plated;
  bool Slot;
  QString Name;
};

// Leads are placed 100 mils apart along x from the origin, and lead i gets ShapeID i, which holds
// only because one pad shape is appended per lead in lead order.
TID_Package PackageOf(const std::vector<TLeadSpec> &specs) {
  TID_Package p;
  InitPackage(p);
  // "I" makes the writer emit mils, which all expected texts in these tests assume.
  p.Units = "I";
  for (TID_DrawFileFormat *d : {&p.Pins, &p.Pads, &p.Paste, &p.Outline})
    InitDrawFile(*d);
  int i = 0;
  for (const TLeadSpec &s : specs) {
    TLeadRec lead;
    lead.XPosition = Mils(100 * i);
    lead.YPosition = 0;
    lead.XSize = Mils(s.W);
    lead.YSize = Mils(s.H);
    lead.ShapeID = i;
    // Unnamed leads get 1-based numbers, so the first lead is pin "1".
    lead.Name = s.Name.isEmpty() ? QString::number(i + 1) : s.Name;
    lead.LeadSMT = s.SMT;
    lead.OnTop = s.Top;
    lead.Drill = Mils(s.Drill);
    lead.Plated = s.Plated;
    lead.Slot = s.Slot;
    p.Leads.push_back(lead);
    // Half sizes in microns, used as corner offsets around the lead position; the integer division
    // drops any odd micron.
    const int32_t x = lead.XPosition, hw = Mils(s.W) / 2, hh = Mils(s.H) / 2;
    switch (s.PadType) {
    case TID_GraphicType::SolidCircle:
      AddSolidCircle(p.Pads, x, 0, Mils(s.W));
      break;
    case TID_GraphicType::SolidRect:
      AddSolidRect(p.Pads, x, 0, -hw, -hh, hw, hh);
      break;
    case TID_GraphicType::SolidRRect:
      AddSolidRoundRect(p.Pads, x, 0, -hw, -hh, hw, hh);
      break;
    case TID_GraphicType::Polygon:
      AddPolygon(p.Pads, 0, x, 0, {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}});
      break;
    case TID_GraphicType::ArcPoints:
      // The arc pad is a quarter from (hw, 0) to (0, hw) around the lead; leads with this pad are
      // refused by the writer.
      AddArc(p.Pads, 10, x, 0, hw, 0, 0, hw);
      break;
    case TID_GraphicType::PolyLine:
      // A line of width H running from -hw to hw gives a round-ended pad W + H long: a 60 x 20
      // lead yields the "80.00" length seen in the line case.
      AddPolyLine(p.Pads, Mils(s.H), x, 0, {{-hw, 0}, {hw, 0}});
      break;
    }
    // Each pin is drawn as a solid rectangle of the lead's size; the slot test replaces these with
    // lines.
    AddSolidRect(p.Pins, x, 0, -hw, -hh, hw, hh);
    ++i;
  }
  return p;
}

// Builds with newLibrary false, so the text starts at the decal line itself: lines[0] is the decal
// line in the tests that use this.
QStringList DecalLines(const TID_Package &p, int32_t version = 50, bool newLibrary = false) {
  TPadsDecalText text;
  QString error;
  // EXPECT rather than ASSERT lets a failed build still report its error and compare whatever text
  // was produced.
  EXPECT_TRUE(BuildPADSDecal("PKG", p, version, newLibrary, 45000.5, text, error))
      << error.toStdString();
  QStringList lines = text.DecalText.split('\n');
  // The text ends with a line end, so splitting leaves one empty entry that is dropped here.
  lines.removeLast(); // after the last line end
  return lines;
}

// The lines from the first "PAD" on.
QStringList StackLines(const QStringList &lines) {
  // Returns an empty list when no pad stack line exists, as for a package without live leads.
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith("PAD "))
      return lines.mid(i);
  return {};
}

// ---- Structure reader: walks a decal file laid out as the outside sample is ----

struct TDecalCounts {
  // Filled from columns 4 to 9 of the decal line, in this order.
  int Attributes = 0, Labels = 0, Pieces = 0, Texts = 0, Terminals = 0, Stacks = 0;
};

// Reads a whole decal file (one decal); false with the reason when a count
// does not match what follows it.
bool ReadDecalStructure(const QStringList &lines, TDecalCounts &c, QString &why) {
  // The counts in c are overwritten from the file; why is set only when false is returned.
  int i = 0;
  // Reads past the end yield "<end>", which fails each check below, so a short file ends in a
  // reported failure instead of an out-of-range read.
  auto line = [&](int at) { return at < lines.size() ? lines[at] : QString("<end>"); };
  auto fail = [&](const QString &reason) {
    // i + 1 reports the 1-based line where reading stopped.
    why = reason + " at line " + QString::number(i + 1) + ": " + line(i);
    return false;
  };
  if (!line(i).startsWith("*PADS-LIBRARY-PCB-DECALS-V"))
    return fail("no header");
  if (!line(++i).isEmpty())
    return fail("no blank after the header");
  // For "PKG   I 1000 1000  0 2 0 0 11 2" the split drops repeated blanks and gives ten fields: 0
  // attributes, 2 labels, 0 pieces, 0 texts, 11 terminals and 2 stacks.
  const QStringList head = line(++i).split(' ', Qt::SkipEmptyParts);
  if (head.size() < 10)
    return fail("short decal line");
  c.Attributes = head[4].toInt();
  c.Labels = head[5].toInt();
  c.Pieces = head[6].toInt();
  c.Texts = head[7].toInt();
  c.Terminals = head[8].toInt();
  c.Stacks = head[9].toInt();
  ++i;
  // Only version 90 output has a TIMESTAMP line after the decal line, so it is skipped when
  // present.
  if (line(i).startsWith("TIMESTAMP "))
    ++i;
  for (int a = 0; a < c.Attributes; ++a, ++i)
    if (!line(i).startsWith('"'))
      return fail("attribute expected");
  // Each label takes two lines: its placement line naming the font, then a non-empty text line.
  for (int l = 0; l < c.Labels; ++l, i += 2)
    if (!line(i).contains("\"Default Font\"") || line(i + 1).isEmpty())
      return fail("label pair expected");
  for (int p = 0; p < c.Pieces; ++p) {
    const QStringList f = line(i).split(' ', Qt::SkipEmptyParts);
    static const QStringList kinds{"OPEN", "CLOSED", "CIRCLE", "COPOPN", "COPCLS"};
    if (f.size() < 2 || !kinds.contains(f[0]))
      return fail("piece expected");
    // The second field counts the point lines that follow, so "OPEN 2 ..." moves on three lines.
    i += 1 + f[1].toInt();
  }
  // Free texts are skipped without checking their content.
  i += 2 * c.Texts; // free texts: a position line and the text
  // TIMESTAMP is excluded because it also starts with 'T' and would otherwise pass as a terminal.
  for (int t = 0; t < c.Terminals; ++t, ++i)
    if (!line(i).startsWith('T') || line(i).startsWith("TIMESTAMP"))
      return fail("terminal expected");
  for (int s = 0; s < c.Stacks; ++s) {
    const QStringList f = line(i).split(' ', Qt::SkipEmptyParts);
    if (f.size() < 4 || f[0] != "PAD")
      return fail("pad stack expected");
    // The third field is the number of layer lines after the PAD line: "PAD 0 3 P 0" is followed
    // by three.
    const int layers = f[2].toInt();
    ++i;
    for (int l = 0; l < layers; ++l, ++i) {
      bool number = false;
      line(i).split(' ', Qt::SkipEmptyParts).value(0).toInt(&number);
      if (!number)
        return fail("pad stack layer expected");
    }
  }
  // The file must end with exactly one blank line and "*END*"; any line after these fails.
  if (!line(i).isEmpty() || line(i + 1) != "*END*" || i + 2 != lines.size())
    return fail("blank and *END* expected");
  return true;
}

QStringList FileLines(const QString &path) {
  return SplitTextLines(QString::fromUtf8(TestSupport::ReadAll(path)));
}

// home_ gives paths in a temporary directory, and messages_ collects the texts the writer reports,
// which tests compare after clearing it per case.
class PadsDecalFileTest : public ::testing::Test {
protected:
  QString File(const QString &name) const { return home_.File(name); }
  TestSupport::TempHome home_;
  TMessageRecorder messages_;
};

} // namespace

// "I" gives mils with two decimals and "M" millimetres with three: 13 microns is 0.5118 mils,
// written "0.51", and -5 microns is "-0.005".
TEST(PadsDecal, LengthsRoundHalfAwayFromZeroWithoutAnAddedBias) {
  const struct {
    int32_t Microns;
    const char *Units;
    const char *Text;
  } cases[] = {
      {0, "I", "0.00"},         {254, "I", "10.00"},     {-1270, "I", "-50.00"},
      {1, "I", "0.04"},         {-1, "I", "-0.04"},      {13, "I", "0.51"},
      {127, "I", "5.00"},       {25400, "I", "1000.00"}, {0, "M", "0.000"},
      {1270, "M", "1.270"},     {-5, "M", "-0.005"},     {-1000, "M", "-1.000"},
      {123456, "M", "123.456"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PadsLength(c.Microns, c.Units), c.Text) << c.Microns << c.Units;
}

// Built text uses bare line ends, so carriage returns are stripped from the golden files before
// comparing; only version 50 yields part-type text, version 90 none.
TEST(PadsDecal, GoldenFilesOfTheFixturePackage) {
  const TID_Package package = GoldenPackage();
  struct TGolden {
    int32_t Version;
    const char *Decal;
    const char *PartType;
  } goldens[] = {{50, "pads/golden_v4.d", "pads/golden_v4.p"}, {90, "pads/golden_v9.d", nullptr}};
  for (const TGolden &g : goldens) {
    SCOPED_TRACE(g.Version);
    TPadsDecalText text;
    QString error;
    ASSERT_TRUE(BuildPADSDecal("SOIC8-TEST", package, g.Version, true, 46000.25, text, error));
    EXPECT_EQ(text.DecalText,
              QString::fromUtf8(TestSupport::ReadAll(TestSupport::DataPath(g.Decal))).remove('\r'));
    if (g.PartType)
      EXPECT_EQ(
          text.PartTypeText,
          QString::fromUtf8(TestSupport::ReadAll(TestSupport::DataPath(g.PartType))).remove('\r'));
    else
      EXPECT_TRUE(text.PartTypeText.isEmpty());
  }
}

// In each stack the layer lines are -2, -1 and 0: a top surface pad sits on -2 and a bottom one on
// 0, while a drilled pad appears on all three with the drill size in the PAD line, "P" when plated
// and "N" when not.
TEST(PadsDecal, PadStacks) {
  const struct {
    const char *What;
    TLeadSpec Lead;
    QStringList Lines;
  } cases[] = {
      {"rounded rectangle 50 x 20",
       {TID_GraphicType::SolidRRect, 50, 20},
       {"PAD 0 3 P 0", "-2 20.00 RF 5.00 0 50.00 0.00", "-1 0  R", "0  0  R"}},
      {"the same turned",
       {TID_GraphicType::SolidRRect, 20, 50},
       {"PAD 0 3 P 0", "-2 20.00 RF 5.00 90 50.00 0.00", "-1 0  R", "0  0  R"}},
      {"square",
       {TID_GraphicType::SolidRect, 40, 40},
       {"PAD 0 3 P 0", "-2 40.00 S 0", "-1 0  R", "0  0  R"}},
      {"rectangle",
       {TID_GraphicType::SolidRect, 30, 10},
       {"PAD 0 3 P 0", "-2 10.00 RF 0.00 0 30.00 0.00", "-1 0  R", "0  0  R"}},
      {"on the bottom",
       {TID_GraphicType::SolidRect, 40, 40, true, false},
       {"PAD 0 3 P 0", "-2 0  R", "-1 0  R", "0 40.00 S 0"}},
      {"round through hole",
       {TID_GraphicType::SolidCircle, 60, 60, false, true, 30},
       {"PAD 0 3 P 30.00", "-2 60.00 R", "-1 60.00 R", "0  60.00 R"}},
      {"unplated hole",
       {TID_GraphicType::SolidCircle, 60, 60, false, true, 30, false},
       {"PAD 0 3 N 30.00", "-2 60.00 R", "-1 60.00 R", "0  60.00 R"}},
      {"surface-mount polygon",
       {TID_GraphicType::Polygon, 30, 50},
       {"PAD 0 3 P 0", "-2 10.00 R", "-1 0  R", "0  0  R"}},
      {"line",
       {TID_GraphicType::PolyLine, 60, 20},
       {"PAD 0 3 P 0", "-2 20.00 OF 0 80.00 0.00", "-1 0  R", "0  0  R"}},
  };
  // A rounded 50 x 20 lead gives width 20, length 50 and angle 0; its 20 x 50 turn differs only in
  // the 90 angle.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(StackLines(DecalLines(PackageOf({c.Lead}))), c.Lines);
  }
  // A slotted hole runs along its lead's longer side (upright on a square
  // lead, as the editor draws it), the side plus the drill long, inside its
  // 80 x 40 pad.
  const struct {
    int32_t W, H;
    const char *Drill;
  } slotCases[] = {{40, 10, "PAD 0 3 P 30.00 0 70.00 0"}, {10, 40, "PAD 0 3 P 30.00 90 70.00 0"},
               {10, 10, "PAD 0 3 P 30.00 90 40.00 0"}};
  for (const auto &slot : slotCases) {
    // The same slot whether the pin is drawn as a box or as a line, either way.
    for (const int pinDrawn : {0, 1, -1}) {
      SCOPED_TRACE(std::string(slot.Drill) + ", pin drawn " + std::to_string(pinDrawn));
      // The pad is 80 x 40 or 40 x 80, laid along the slot, while the lead's own size below is set
      // to the slot's W x H after PackageOf.
      TID_Package slotted =
          PackageOf({{TID_GraphicType::SolidRect, slot.W > slot.H ? 80 : 40,
                      slot.W > slot.H ? 40 : 80, false, true, 30, true, true}});
      slotted.Leads[0].XSize = Mils(slot.W);
      slotted.Leads[0].YSize = Mils(slot.H);
      if (pinDrawn != 0) {
        InitDrawFile(slotted.Pins);
        // pinDrawn -1 swaps the line's end points, so the same slot must result whichever way the
        // pin line runs.
        const int32_t hw = Mils(slot.W) / 2 * pinDrawn, hh = Mils(slot.H) / 2 * pinDrawn;
        if (slot.W > slot.H)
          AddPolyLine(slotted.Pins, Mils(slot.H), 0, 0, {{hw, 0}, {-hw, 0}});
        else
          AddPolyLine(slotted.Pins, Mils(slot.W), 0, 0, {{0, hh}, {0, -hh}});
      }
      const QStringList lines = StackLines(DecalLines(slotted));
      ASSERT_FALSE(lines.isEmpty());
      // A 40 x 10 slot with a 30 drill is 40 + 30 = 70 long at 0 degrees; the square 10 x 10 case
      // is 10 + 30 = 40 long, upright at 90.
      EXPECT_EQ(lines[0], slot.Drill);
    }
  }
}

// A through-hole pad moved off its pin: the hole stays at the pin and the
// pad's offset goes into its shape line, which carries it along the pad's
// length only (an oblong or a rectangular pad). A round pad, or a pad moved
// across its length, is refused naming the pin.
TEST(PadsDecal, APadMovedOffItsHoleIsWrittenAlongItsLengthOnly) {
  const struct {
    const char *What;
    TLeadSpec Lead;
    int32_t Dx, Dy; // mils
    const char *Shape; // nullptr: refused
  } cases[] = {
      {"oblong along", {TID_GraphicType::PolyLine, 60, 20, false, true, 10}, 10, 0,
       "-2 20.00 OF 0 80.00 10.00"},
      {"oblong back along", {TID_GraphicType::PolyLine, 60, 20, false, true, 10}, -15, 0,
       "-2 20.00 OF 0 80.00 -15.00"},
      {"oblong across", {TID_GraphicType::PolyLine, 60, 20, false, true, 10}, 0, 4, nullptr},
      {"rectangle along", {TID_GraphicType::SolidRect, 60, 20, false, true, 10}, 10, 0,
       "-2 20.00 RF 0.00 0 60.00 10.00"},
      {"rectangle across", {TID_GraphicType::SolidRect, 60, 20, false, true, 10}, 0, 4, nullptr},
      {"round", {TID_GraphicType::SolidCircle, 60, 60, false, true, 10}, 10, 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TID_Package p = PackageOf({c.Lead});
    // Only the pad shape moves; the lead, and with it the hole, stays at the origin.
    p.Pads.Shapes[0].X += Mils(c.Dx);
    p.Pads.Shapes[0].Y += Mils(c.Dy);
    TPadsDecalText text;
    QString error;
    const bool built = BuildPADSDecal("PKG", p, 50, false, 45000.5, text, error);
    if (!c.Shape) {
      EXPECT_FALSE(built);
      EXPECT_EQ(error, "Decal Not Written. The Pad of Pin 1 Is Off Its Hole in a Way a Decal Can "
                       "Not Carry.");
      continue;
    }
    ASSERT_TRUE(built) << error.toStdString();
    QStringList lines = text.DecalText.split('\n');
    lines.removeLast();
    const QStringList stack = StackLines(lines);
    ASSERT_GE(stack.size(), 2);
    // The drill of 10 mils stays in the PAD line whether or not the pad was moved.
    EXPECT_EQ(stack[0], "PAD 0 3 P 10.00");
    EXPECT_EQ(stack[1], c.Shape);
    // The hole at the pin.
    EXPECT_TRUE(lines.contains("T0.00 0.00 0.00 0.00")) << lines.join(QChar(10)).toStdString();
  }
}

TEST(PadsDecal, StacksAreSharedByEqualPadsAndNumberedByTheirLead) {
  const TLeadSpec a{TID_GraphicType::SolidRect, 30, 10}, b{TID_GraphicType::SolidRect, 40, 40};
  std::vector<TLeadSpec> leads(10, a);
  leads.insert(leads.begin() + 3, b); // the 4th lead has its own pad
  const QStringList lines = DecalLines(PackageOf(leads));
  // Eleven terminals share two stacks.
  EXPECT_EQ(lines[0], "PKG   I 1000 1000  0 2 0 0 11 2");
  const QStringList stacks = StackLines(lines);
  // Two stacks of a PAD line and three layer lines each give eight lines.
  ASSERT_EQ(stacks.size(), 8);
  EXPECT_EQ(stacks[0], "PAD 0 3 P 0");
  // The second stack is numbered 4, the 1-based number of the lead inserted at index 3; the stack
  // numbered 0 serves the remaining leads.
  EXPECT_EQ(stacks[4], "PAD 4 3 P 0");
  EXPECT_EQ(stacks[5], "-2 40.00 S 0");

  // Five equal pads give one stack, so the stack column is 1 and the stack takes four lines.
  const QStringList same = DecalLines(PackageOf(std::vector<TLeadSpec>(5, a)));
  EXPECT_EQ(same[0], "PKG   I 1000 1000  0 2 0 0 5 1");
  EXPECT_EQ(StackLines(same).size(), 4);
}

// Each case adds one item to the outline of a one-lead package; a written piece makes the piece
// column 1, a skipped one 0. The circle has a 20 mil radius around x = 100, so its two points are
// at 80 and 120.
TEST(PadsDecal, Pieces) {
  const int32_t r = Mils(20);
  const struct {
    const char *What;
    std::function<void(TID_DrawFileFormat &)> Add;
    int32_t Version;
    QStringList Lines;
  } cases[] = {
      {"polyline",
       [](TID_DrawFileFormat &d) {
         AddPolyLine(d, Mils(10), 0, 0, {{0, 0}, {Mils(100), 0}});
       },
       50,
       {"OPEN 2 10.00 1 -1", "0.00 0.00 ", "100.00 0.00 "}},
      {"polyline of one point",
       [](TID_DrawFileFormat &d) {
         // A polyline of a single point is expected to produce no piece.
         AddPolyLine(d, 10, 0, 0, {{0, 0}});
       },
       50,
       {}},
      {"circle drawn as an arc",
       [r](TID_DrawFileFormat &d) { AddArc(d, Mils(5), Mils(100), 0, r, 0, r, 0); },
       50,
       {"CIRCLE 2 5.00 1  -1", "80.00 0.00", "120.00 0.00"}},
      {"quarter arc",
       [r](TID_DrawFileFormat &d) { AddArc(d, Mils(5), 0, 0, r, 0, 0, r); },
       50,
       {"OPEN 2 5.00 1 -1", "20.00 0.00 0 90 -20.00 -20.00 20.00 20.00", "0.00 20.00"}},
      {"quarter arc in tenths of a degree",
       [r](TID_DrawFileFormat &d) { AddArc(d, Mils(5), 0, 0, r, 0, 0, r); },
       90,
       {"OPEN 2 5.00 1 -1", "20.00 0.00 0 900 -20.00 -20.00 20.00 20.00", "0.00 20.00"}},
      {"arc ending below the axis",
       [r](TID_DrawFileFormat &d) { AddArc(d, Mils(5), 0, 0, 0, r, 0, -r); },
       50,
       {"OPEN 2 5.00 1 -1", "0.00 20.00 90 180 -20.00 -20.00 20.00 20.00", "0.00 -20.00"}},
      {"arc too close to its centre",
       [](TID_DrawFileFormat &d) { AddArc(d, 5, 0, 0, 5, 5, 400, 0); },
       50,
       {}},
      {"polygon",
       [](TID_DrawFileFormat &d) {
         // The polygon's first argument differs from the polyline's width, yet the piece line
         // shows 5.00, the same width as the arcs.
         AddPolygon(d, 1, 0, 0, {{0, 0}, {Mils(10), 0}, {0, Mils(10)}});
       },
       50,
       {"CLOSED 3 5.00 1  0 ", "0.00 0.00 ", "10.00 0.00 ", "0.00 10.00 "}},
      {"solid circle", [](TID_DrawFileFormat &d) { AddSolidCircle(d, 0, 0, 500); }, 50, {}},
  };
  // Arc angles are whole degrees in version 50 and tenths in version 90, as the 90 and 900 sweeps
  // show.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    TID_Package p = PackageOf({{TID_GraphicType::SolidRect, 30, 10}});
    c.Add(p.Outline);
    const QStringList lines = DecalLines(p, c.Version);
    EXPECT_TRUE(lines[0].startsWith(
        QString("PKG   I 1000 1000  0 2 %1 0 1 1").arg(c.Lines.isEmpty() ? 0 : 1)))
        << lines[0].toStdString();
    const int labelsEnd = c.Version > 50 ? 6 : 5;
    EXPECT_EQ(lines.mid(labelsEnd, c.Lines.size()), c.Lines);
    // Right after the pieces, with no free texts, the terminals begin.
    EXPECT_TRUE(lines[labelsEnd + c.Lines.size()].startsWith('T'));
  }
}

TEST(PadsDecal, CopperPolygonsTakeTheSideOfTheirLead) {
  TID_Package p = PackageOf(
      {{TID_GraphicType::Polygon, 20, 20}, {TID_GraphicType::Polygon, 20, 20, true, false}});
  const QStringList lines = DecalLines(p);
  EXPECT_EQ(lines[0], "PKG   I 1000 1000  0 2 2 0 2 2");
  EXPECT_EQ(lines[5], "COPCLS 4 5.00 1 0 ");
  EXPECT_EQ(lines[10], "COPCLS 4 5.00 -1 1 ");
}

TEST(PadsDecal, DeletedLeadLeavesNoTraceAndNamesFillLinesOfTwelve) {
  std::vector<TLeadSpec> specs(14, TLeadSpec{TID_GraphicType::SolidRect, 30, 10});
  specs[2].PadType = TID_GraphicType::SolidRRect;
  TID_Package p = PackageOf(specs);
  // Lead 2 (pin 3) has the only rounded pad, so a second stack would show if the deleted lead were
  // still counted.
  p.Leads[2].Deleted = true;
  p.Leads[2].ShapeID = -1; // a deleted lead needs no pad
  TPadsDecalText text;
  QString error;
  ASSERT_TRUE(BuildPADSDecal("PKG", p, 50, true, 45000, text, error));
  const QStringList d = text.DecalText.split('\n');
  // With newLibrary true a file header and a blank come first, so the decal line is at index 2: 13
  // terminals and one stack.
  EXPECT_EQ(d[2], "PKG   I 1000 1000  0 2 0 0 13 1");
  EXPECT_EQ(d.filter(QRegularExpression("^T")).size(), 13);
  const QStringList pt = text.PartTypeText.split('\n');
  EXPECT_EQ(pt[0], "*PADS-LIBRARY-PART-TYPES-V4*");
  EXPECT_EQ(pt[2], "PKG   PKG   I UND 0 0 0 13 0 0");
  // Pin names run twelve to a line with a trailing blank; pin 3 is missing and the thirteenth
  // name, 14, starts the next line.
  EXPECT_EQ(pt[3], "1 2 4 5 6 7 8 9 10 11 12 13 ");
  EXPECT_EQ(pt[4], "14");
  EXPECT_EQ(pt[5], "");
  EXPECT_EQ(pt[6], "*END*");
}

TEST(PadsDecal, V9AddsTimestampStackCountColumnAndPinNames) {
  const QStringList lines = DecalLines(
      PackageOf({{TID_GraphicType::SolidRect, 30, 10, true, true, 0, true, false, "A1"}}), 90);
  // Version 90 adds an eleventh column after the stack count, and the terminal line ends with the
  // pin's name.
  EXPECT_EQ(lines[0], "PKG   I 1000 1000  0 2 0 0 1 1 0");
  EXPECT_EQ(lines[1], "TIMESTAMP 2023.03.15.12.00.00");
  EXPECT_EQ(lines[2], "0 50 0 0 50 5 1 0 34 \"Default Font\"");
  EXPECT_EQ(lines[4], "0 -50 0 0 50 5 1 32 35 \"Default Font\",False");
  EXPECT_EQ(lines[6], "T0.00 0.00 0.00 0.00 A1");
}

// The part-type file is written beside the decal file, with the same base name and a .p suffix.
TEST_F(PadsDecalFileTest, NewLibraryFilesEndInCrLfAndALongNameIsCut) {
  const QString d = File("out.d");
  const QString name = QString(41, 'N');
  ASSERT_TRUE(
      WritePADSDecal(d, name, PackageOf({{TID_GraphicType::SolidRect, 30, 10}}), 50, true, 45000));
  // A 41-character name is cut to 40 with one message, and the cut name is used in both files.
  EXPECT_EQ(messages_.Texts(), QStringList{"Decal name Truncated to: " + QString(40, 'N')});
  const QByteArray bytes = TestSupport::ReadAll(d);
  // Each newline is part of a CR LF pair.
  EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
  const QStringList lines = FileLines(d);
  EXPECT_TRUE(lines[2].startsWith(QString(40, 'N') + "   I "));
  // 83 characters are the 40-character name, three blanks and the name again as the decal.
  EXPECT_EQ(FileLines(File("out.p"))[2].left(83), QString(40, 'N') + "   " + QString(40, 'N'));
}

TEST_F(PadsDecalFileTest, V9LeavesAnOldPartTypeFileAlone) {
  TestSupport::WriteAll(File("lib.p"), "user's part types\r\n");
  ASSERT_TRUE(WritePADSDecal(File("lib.d"), "X", PackageOf({{TID_GraphicType::SolidRect, 30, 10}}),
                             90, true, 45000));
  // A version 90 write leaves an existing part-type file as it was.
  EXPECT_EQ(TestSupport::ReadAll(File("lib.p")), "user's part types\r\n");
  ASSERT_TRUE(WritePADSDecal(File("lib.d"), "X", PackageOf({{TID_GraphicType::SolidRect, 30, 10}}),
                             50, true, 45000));
  // A version 50 write to the same decal path replaces the part-type file with a V4 one.
  EXPECT_TRUE(TestSupport::ReadAll(File("lib.p")).startsWith("*PADS-LIBRARY-PART-TYPES-V4*"));
}

TEST_F(PadsDecalFileTest, LeadWithoutUsablePadStopsBeforeAnyFileIsTouched) {
  const struct {
    const char *What;
    std::function<void(TID_Package &)> Spoil;
    const char *Message;
  } cases[] = {
      {"no shape", [](TID_Package &p) { p.Leads[1].ShapeID = -1; },
       "Decal Not Written. Pin 2 Has No Pad."},
      {"past the pads", [](TID_Package &p) { p.Leads[1].ShapeID = 7; },
       "Decal Not Written. Pin 2 Has No Pad."},
      {"arc pad", [](TID_Package &p) { p.Pads.Shapes[1].GraphicType = TID_GraphicType::ArcPoints; },
       "Decal Not Written. Pin 2 Has an Arc as Its Pad."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    messages_.Clear();
    // Both files are rewritten for each case, so every case starts from the same old contents.
    TestSupport::WriteAll(File("old.d"), "old decals");
    TestSupport::WriteAll(File("old.p"), "old part types");
    TID_Package p =
        PackageOf({{TID_GraphicType::SolidRect, 30, 10}, {TID_GraphicType::SolidRect, 30, 10}});
    // "past the pads" uses ShapeID 7 where the package has only shapes 0 and 1.
    c.Spoil(p);
    EXPECT_FALSE(WritePADSDecal(File("old.d"), "X", p, 50, true, 45000));
    EXPECT_EQ(messages_.Texts(), QStringList{c.Message});
    EXPECT_EQ(TestSupport::ReadAll(File("old.d")), "old decals");
    EXPECT_EQ(TestSupport::ReadAll(File("old.p")), "old part types");
  }
}

// The KiCad writer only reports that it is not available; the existing file keeps its contents.
TEST_F(PadsDecalFileTest, KiCadSaysItIsNotAvailableAndDeletesNothing) {
  TestSupport::WriteAll(File("x.kicad_mod"), "mine");
  WriteKiCadFootprint(File("x.kicad_mod"), "X", PackageOf({}), 45000);
  EXPECT_EQ(messages_.Texts(),
            QStringList{"KiCAD Footprint Output Not Available. Nothing Written."});
  EXPECT_EQ(TestSupport::ReadAll(File("x.kicad_mod")), "mine");
}

TEST_F(PadsDecalFileTest, LayoutMatchesTheOutsideSamples) {
  // The test is skipped when the shared sample data is not present.
  SKIP_WITHOUT_SHARED("pads-library");
  const QDir samples(TestSupport::SharedTestData("pads-library"));
  TDecalCounts counts;
  QString why;
  // The sample's counts confirm the reader follows the outside layout before it is used on this
  // code's output.
  ASSERT_TRUE(ReadDecalStructure(FileLines(samples.filePath("MOLEX_1051330011.d")), counts, why))
      << why.toStdString();
  EXPECT_EQ(counts.Pieces, 7);
  EXPECT_EQ(counts.Terminals, 8);
  EXPECT_EQ(counts.Stacks, 4);

  const TID_Package package = GoldenPackage();
  for (int32_t version : {50, 90}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(WritePADSDecal(File("g.d"), "SOIC8-TEST", package, version, true, 46000));
    ASSERT_TRUE(ReadDecalStructure(FileLines(File("g.d")), counts, why)) << why.toStdString();
    // The golden package gives three pieces, its copper polygon, outline polyline and outline
    // circle, and one terminal in both versions.
    EXPECT_EQ(counts.Pieces, 3);
    EXPECT_EQ(counts.Terminals, 1);
  }

  // The part-type file is framed as the sample: header, blank, ..., blank,
  // "*END*", every line ended by CR LF.
  ASSERT_TRUE(WritePADSDecal(File("g.d"), "SOIC8-TEST", package, 50, true, 46000));
  // The loop above ended with version 90, which leaves a part-type file alone, so g.p is the one
  // written by the version 50 call just before.
  for (const QString &p : {samples.filePath("drl_passives.p"), File("g.p")}) {
    SCOPED_TRACE(p.toStdString());
    const QByteArray bytes = TestSupport::ReadAll(p);
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    // Each part-type file must end with a blank line, then "*END*", then a final CR LF.
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n*END*\r\n"));
    const QStringList lines = FileLines(p);
    EXPECT_TRUE(lines[0].startsWith("*PADS-LIBRARY-PART-TYPES-V"));
    EXPECT_EQ(lines[1], "");
  }
}

// A blank inside, a trailing blank and a tab are each refused with the name quoted, and no file is
// changed.
TEST_F(PadsDecalFileTest, NameWithABlankIsRefusedBeforeAnyFileIsTouched) {
  for (const char *name : {"R 0603", "R0603 ", "R\t0603"}) {
    SCOPED_TRACE(name);
    messages_.Clear();
    TestSupport::WriteAll(File("old.d"), "old decals");
    TestSupport::WriteAll(File("old.p"), "old part types");
    EXPECT_FALSE(WritePADSDecal(
        File("old.d"), name, PackageOf({{TID_GraphicType::SolidRect, 30, 10}}), 50, true, 45000));
    EXPECT_EQ(messages_.Texts(),
              QStringList{QString("Decal Not Written. Decal Name Has a Blank: \"%1\"").arg(name)});
    EXPECT_EQ(TestSupport::ReadAll(File("old.d")), "old decals");
    EXPECT_EQ(TestSupport::ReadAll(File("old.p")), "old part types");
  }
  // Hyphens and underscores do not count as blanks.
  EXPECT_FALSE(DecalNameHasBlank("R0603-1_A"));
}

// A package can have no live lead either by having no leads or by having all leads deleted.
TEST_F(PadsDecalFileTest, PackageWithoutLiveLeadsDeclaresNoPadStackAndReadsBack) {
  TID_Package none = GoldenPackage();
  none.Leads.clear();
  TID_Package allDeleted = PackageOf({{TID_GraphicType::SolidRect, 30, 10}});
  allDeleted.Leads[0].Deleted = true;
  for (const TID_Package *p : {&none, &allDeleted}) {
    for (int32_t version : {50, 90}) {
      SCOPED_TRACE(version);
      ASSERT_TRUE(WritePADSDecal(File("e.d"), "EMPTY", *p, version, true, 46000));
      const QStringList lines = FileLines(File("e.d"));
      // value(2) returns an empty string when the file is shorter, so the size check below fails
      // cleanly instead of reading out of range.
      const QStringList head = lines.value(2).split(' ', Qt::SkipEmptyParts);
      ASSERT_GE(head.size(), 10);
      // Column 8 is the terminal count and column 9 the stack count, both 0 with no live lead.
      EXPECT_EQ(head[8], "0");
      EXPECT_EQ(head[9], "0");
      TDecalCounts counts;
      QString why;
      EXPECT_TRUE(ReadDecalStructure(lines, counts, why)) << why.toStdString();
      EXPECT_TRUE(StackLines(lines).isEmpty());
    }
  }
}
