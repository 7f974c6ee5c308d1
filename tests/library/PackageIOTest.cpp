/*
 * Tests the package text reader and writer. PackageToText renders a package both as its own text
 * and as a view text. TextToPackage reads the text back, reports the version it found, and on
 * refusal sets the global PackageReadFailed flag and raises one message. The helpers build
 * packages, load fixture files from the test data and compare packages field by field, so a
 * failure names the field or drawing shape. The tests cover round trips of a package that sets
 * every field, fixtures of each older layout, line-end rules, the view text, and texts that are
 * refused.
 */
#include "PackageIO.h"

#include "Messages.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Fixtures sit in the package folder of the test data directory, e.g. package_0.52.txt.
QString Fixture(const QString &name) {
  return ReadTextFile(TestSupport::DataPath("package/" + name));
}

TID_Package FreshPackage() {
  TID_Package package;
  InitPackage(package);
  return package;
}

// Reads into a package that InitPackage has prepared, so lines an older layout lacks keep those
// defaults. The version found is handed back only when a pointer is given.
TID_Package ReadPackage(const QString &text, QString *version = nullptr) {
  TID_Package package = FreshPackage();
  QString v;
  TextToPackage(text, package, v);
  if (version)
    *version = v;
  return package;
}

// PackageToText always produces both texts; this helper keeps the package text and ViewText below
// keeps the view.
QString PackageText(const TID_Package &package) {
  QString text, view;
  PackageToText(package, text, view);
  return text;
}

QString ViewText(const TID_Package &package) {
  QString text, view;
  PackageToText(package, text, view);
  return view;
}

QStringList ViewLines(const TID_Package &package) {
  // View lines end with CR LF, so splitting on it gives one entry per line, including empty ones.
  return ViewText(package).split("\r\n");
}

void ExpectSameDrawing(const TID_DrawFileFormat &a, const TID_DrawFileFormat &b, const char *what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.XMin, b.XMin);
  EXPECT_EQ(a.YMin, b.YMin);
  EXPECT_EQ(a.XMax, b.XMax);
  EXPECT_EQ(a.YMax, b.YMax);
  EXPECT_EQ(a.Color, b.Color);
  // ASSERT ends this helper when the counts differ, so the loop never indexes past the shorter
  // shape list.
  ASSERT_EQ(a.ShapeCount, b.ShapeCount);
  for (int i = 0; i < a.ShapeCount; ++i) {
    const TID_DrawRecord &s = a.Shapes[i], &t = b.Shapes[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(s.X, t.X);
    EXPECT_EQ(s.Y, t.Y);
    EXPECT_EQ(s.XMax, t.XMax);
    EXPECT_EQ(s.XMin, t.XMin);
    EXPECT_EQ(s.YMax, t.YMax);
    EXPECT_EQ(s.YMin, t.YMin);
    EXPECT_EQ(s.Width, t.Width);
    EXPECT_EQ(s.GraphicType, t.GraphicType);
    EXPECT_EQ(s.XYCount, t.XYCount);
    EXPECT_EQ(s.XYList, t.XYList);
  }
}

// Streams the field's name into the failure message; it relies on the packages being named a and b
// wherever it is used.
#define EXPECT_SAME_FIELD(f) EXPECT_EQ(a.f, b.f) << #f

// Compares the listed package fields one by one, then each group and lead with their own equality,
// then the four drawings shape by shape.
void ExpectSamePackage(const TID_Package &a, const TID_Package &b) {
  EXPECT_SAME_FIELD(PackageName);
  EXPECT_SAME_FIELD(Desc);
  EXPECT_SAME_FIELD(Units);
  EXPECT_SAME_FIELD(P1DotPos);
  EXPECT_SAME_FIELD(OutLineRound);
  EXPECT_SAME_FIELD(OutLineRoundText);
  EXPECT_SAME_FIELD(PartHeight);
  EXPECT_SAME_FIELD(PartHeightText);
  EXPECT_SAME_FIELD(OLWidth);
  EXPECT_SAME_FIELD(OLWidthText);
  EXPECT_SAME_FIELD(OLHeight);
  EXPECT_SAME_FIELD(OLHeightText);
  EXPECT_SAME_FIELD(OLWidthAlign);
  EXPECT_SAME_FIELD(OLHeightAlign);
  EXPECT_SAME_FIELD(ShowOutline);
  EXPECT_SAME_FIELD(P1Notch);
  EXPECT_SAME_FIELD(LineWidth);
  EXPECT_SAME_FIELD(LineWidthText);
  EXPECT_SAME_FIELD(P1DotDia);
  EXPECT_SAME_FIELD(P1DotDiaText);
  EXPECT_SAME_FIELD(BodyRect);
  EXPECT_SAME_FIELD(Pin1Square);
  EXPECT_SAME_FIELD(CenterWidth);
  EXPECT_SAME_FIELD(CenterWidthText);
  EXPECT_SAME_FIELD(CenterHeight);
  EXPECT_SAME_FIELD(CenterHeightText);
  EXPECT_SAME_FIELD(OutlineLock);
  EXPECT_SAME_FIELD(CourtX);
  EXPECT_SAME_FIELD(CourtY);
  EXPECT_SAME_FIELD(CourtXText);
  EXPECT_SAME_FIELD(CourtYText);
  EXPECT_SAME_FIELD(CourtXMax);
  EXPECT_SAME_FIELD(CourtXMin);
  EXPECT_SAME_FIELD(CourtYMax);
  EXPECT_SAME_FIELD(CourtYMin);
  EXPECT_SAME_FIELD(CourtIncludeOutline);
  EXPECT_SAME_FIELD(UserGridDot);
  EXPECT_SAME_FIELD(UserGridX);
  EXPECT_SAME_FIELD(UserGridY);
  EXPECT_SAME_FIELD(UserGridDotUnits);
  EXPECT_SAME_FIELD(UserGridUnits);
  // Sizes are asserted first, so the indexed loops stay within both vectors.
  ASSERT_EQ(a.LeadGroups.size(), b.LeadGroups.size());
  for (size_t i = 0; i < a.LeadGroups.size(); ++i)
    EXPECT_TRUE(a.LeadGroups[i] == b.LeadGroups[i]) << "lead group " << i;
  ASSERT_EQ(a.Leads.size(), b.Leads.size());
  for (size_t i = 0; i < a.Leads.size(); ++i)
    EXPECT_TRUE(a.Leads[i] == b.Leads[i]) << "lead " << i;
  ExpectSameDrawing(a.Pins, b.Pins, "Pins");
  ExpectSameDrawing(a.Outline, b.Outline, "Outline");
  ExpectSameDrawing(a.Pads, b.Pads, "Pads");
  ExpectSameDrawing(a.Paste, b.Paste, "Paste");
}

// A package that uses every shape, every enumeration and every text field.
TID_Package RichPackage() {
  TID_Package p = FreshPackage();
  // Non-ASCII letters, quotes, commas and leading or trailing blanks check that the texts come
  // back exactly as typed.
  p.PackageName = "QFN-24_4x4 ÄÖ";
  p.Desc = R"(  "Quad", flat, 0.5 mm pitch, µ  )";
  p.Units = "M";
  p.P1DotPos = p1Bottom;
  p.OutLineRound = 127;
  p.OutLineRoundText = "5";
  p.PartHeight = 900;
  p.PartHeightText = "0.9mm";
  p.OLWidth = 4000;
  p.OLWidthText = "4.0";
  // A negative height and an empty P1DotDiaText check that signs and empty lines survive the trip.
  p.OLHeight = -4100;
  p.OLHeightText = "4.1";
  p.OLWidthAlign = laInside;
  p.OLHeightAlign = laOrigin;
  p.ShowOutline = true;
  p.P1Notch = true;
  p.LineWidth = 152;
  p.LineWidthText = "6 mil";
  p.P1DotDia = 305;
  p.P1DotDiaText = "";
  p.BodyRect = false;
  p.Pin1Square = true;
  p.CenterWidth = 2600;
  p.CenterWidthText = "2.6";
  p.CenterHeight = 2700;
  p.CenterHeightText = "2.7";
  p.OutlineLock = true;
  p.CourtX = 250;
  p.CourtY = 260;
  p.CourtXText = "0.25";
  p.CourtYText = "0.26";
  p.CourtXMax = 2750;
  p.CourtXMin = -2751;
  p.CourtYMax = 2752;
  p.CourtYMin = -2753;
  p.CourtIncludeOutline = true;
  p.UserGridDot = 500;
  p.UserGridX = 50;
  p.UserGridY = 60;
  p.UserGridDotUnits = "M";
  p.UserGridUnits = "I";

  p.LeadGroups.resize(3);
  // Each group casts its index into the enumerations differently, so the three of them write
  // several values of each, e.g. ConSides 1, 3 and 5 and LeadStyle 0, 3 and 6.
  for (int gi = 0; gi < 3; ++gi) {
    TLeadGroupRec &g = p.LeadGroups[gi];
    g.Desc = QString("LG %1: side \"%2\"").arg(gi + 1).arg(gi);
    g.Shape = TLeadArrayStype(gi + 1);
    g.PinWizAppName = gi == 1 ? "Wizard One.exe" : "";
    g.PinCount = 6 + gi;
    g.RowCount = 2;
    g.RowCountText = "2";
    g.PinPitch = 500 + gi;
    g.PinPitchText = "0.5";
    g.RowPitch = 3800;
    g.RowPitchText = "3.8";
    g.ColPitch = 3900;
    g.PinLeadAlign = TLeadAlign(gi);
    g.RowLeadAlign = TLeadAlign(3 - gi);
    g.PinNameStyle = TPinNameStyle(gi);
    g.PinNumOrder = TPinNumOrder(gi);
    g.PinColOrder = TPinColOrder(gi % 2);
    g.XSize = 250;
    g.XSizeText = "0.25";
    g.YSize = -800;
    g.YSizeText = "0.8";
    g.XOffset = -10 * gi;
    g.YOffset = 10 * gi;
    g.TopLength = 400;
    g.BotLength = 410;
    g.TopLengthText = "0.4";
    g.BotLengthText = "0.41";
    g.ConSides = TConSide(gi * 2 + 1);
    g.ConTopX = 1;
    g.ConTopY = 2;
    g.ConBotX = 3;
    g.ConBotY = 4;
    g.ConTopXText = "a";
    g.ConTopYText = "b";
    g.ConBotXText = "c";
    g.ConBotYText = "d";
    g.PinShape = TPinShape(gi + 1);
    g.Slot = gi == 2;
    g.LeadStyle = TLeadStyle(gi * 3);
    g.LeadSMT = gi != 2;
    g.LType = TLeadType(gi);
    g.DefaultToe = TDefaultToe(gi * 2 + 1);
    g.ToeSize = 300;
    g.ToeSizeText = "0.3";
    g.HeelSize = 50;
    g.HeelSizeText = "0.05";
    g.SideSize = -20;
    g.SideSizeText = "-0.02";
    g.ToeSliderPos = 10;
    g.HeelSliderPos = 20;
    g.SideSliderPos = 30;
    g.DecalRuleName = "QFN";
    g.DecalMaterial = TIPC_Material(gi);
    g.BigHole = 2100;
    g.BigHoleText = "2.1";
    g.MedHole = 600;
    g.MedHoleText = "0.6";
    g.BigHoleRing = 700;
    g.BigHoleRingText = "0.7";
    g.MedHoleRing = 300;
    g.MedHoleRingText = "0.3";
    g.SmallHoleRing = 150;
    g.SmallHoleRingText = "0.15";
    g.PADRound = 10;
    g.PADRoundText = "0.01";
    g.DefTHTPadShape = TDefTHTSape(gi + 1);
    g.PasteGasket = 20;
    g.PasteGasketText = "0.02";
    g.PasteMinApp = 200;
    g.PasteMinAppText = "0.2";
    g.PasteMinSpace = 150;
    g.PasteMinSpaceText = "0.15";
    g.AppShape = TAppShape(gi * 3);
    g.Pin1PosAEnabled = true;
    g.Pin1PosAVisible = gi == 0;
    g.Pin1PosAChecked = gi == 1;
    g.Pin1PosACaption = "Top Left";
    g.Pin1PosBEnabled = gi == 2;
    g.Pin1PosBVisible = true;
    g.Pin1PosBChecked = false;
    g.Pin1PosBCaption = "Top Center";
    g.Pin1PosCEnabled = false;
    g.Pin1PosCVisible = gi != 1;
    g.Pin1PosCChecked = true;
    g.Pin1PosCCaption = "";
    g.Plated = gi == 1;
  }

  InitDrawFile(p.Pins);
  InitDrawFile(p.Pads);
  InitDrawFile(p.Paste);
  InitDrawFile(p.Outline);
  p.Pins.Color = 0xC0C0C0;
  p.Pads.Color = 0x00FF00;
  p.Paste.Color = 0xF0CAA6;
  p.Outline.Color = 0x00FFFF;
  // The fourteen leads walk the enumerations by their index, e.g. lead 9 has PinType 0, PinShape 1
  // and Toe 4, and switch the lock flags on and off by the bits of i.
  for (int i = 0; i < 14; ++i) {
    TLeadRec l;
    l.XPosition = -1250 + 250 * i;
    l.YPosition = i % 2 ? -1950 : 1950;
    l.XSize = 250;
    l.YSize = 800 + i;
    l.XSizeText = "0.25";
    l.YSizeText = QString("0.8%1").arg(i);
    l.TopLength = 10 * i;
    l.BotLength = -10 * i;
    l.TopLengthText = "t";
    l.BotLengthText = "";
    l.GroupNumber = i % 3;
    l.GroupPinID = i / 3;
    l.ShapeID = i;
    l.PinType = TPinType(i % 3);
    l.Deleted = i == 5;
    l.Name = i == 0 ? "1" : QString("Ä%1").arg(i + 1);
    l.Number = i + 1;
    l.PinShape = TPinShape(i % 4);
    l.PadShape = TPinShape((i + 1) % 4);
    l.LeadStyle = TLeadStyle(i % 7);
    l.LeadSMT = i % 2 == 0;
    l.OnTop = i % 3 != 0;
    l.ConOffsetX = i;
    l.ConOffsetY = -i;
    l.ToeSize = 100 + i;
    l.HeelSize = 50 + i;
    l.SideSize = -i;
    l.Drill = i % 2 ? 0 : 900;
    l.PAD_XPos = l.XPosition + 7;
    l.PAD_YPos = l.YPosition - 7;
    l.AnnularRing = 200 + i;
    l.PasteGasket = 20;
    l.PasteMinApp = 200;
    l.PasteMinSpace = 150;
    l.PADRound = 10;
    l.Slot = i == 4;
    l.Toe = TToePosition(i % 5);
    l.AppShape = TAppShape(i % 7);
    // For example, lead 6 (binary 110) gets LockedSize and LockedPAD, and through the negated bits
    // LockedPADPos and LockedName.
    l.LockedPos = i & 1;
    l.LockedSize = i & 2;
    l.LockedPAD = i & 4;
    l.LockedPastePos = i & 8;
    l.LockedPADPos = !(i & 1);
    l.LockedPADToe = !(i & 2);
    l.LockedPaste = !(i & 4);
    l.LockedName = !(i & 8);
    l.LockedHole = i == 3;
    l.LockedAnnuRing = i == 7;
    l.LockedPinType = i == 11;
    l.LType = TLeadType(i % 3);
    l.Plated = i != 9;
    p.Leads.push_back(l);

    // Pin and pad shapes at the lead's index, of every kind.
    const int32_t x = l.XPosition, y = l.YPosition;
    // i % 4 cycles the pin shape through circle, rectangle, polygon and rounded rectangle, so each
    // kind appears at least three times.
    switch (i % 4) {
    case 0:
      AddSolidCircle(p.Pins, x, y, 255);
      break;
    case 1:
      AddSolidRect(p.Pins, x, y, -125, -400, 125, 400);
      break;
    case 2:
      AddPolygon(p.Pins, 0, x, y, {{-125, -400}, {125, -400}, {0, 400}});
      break;
    default:
      AddSolidRoundRect(p.Pins, x, y, -125, -400, 125, 400);
    }
    AddSolidRoundRect(p.Pads, l.PAD_XPos, l.PAD_YPos, -150, -500, 150, 500);
    AddSolidRect(p.Paste, l.PAD_XPos, l.PAD_YPos, -100, -450, 100, 450);
  }
  // A paste drawing longer than one allocation step.
  for (int i = 0; i < 1200; ++i)
    AddSolidCircle(p.Paste, i, -i, 100 + i);
  // The outline mixes a closed polyline, two arcs and a filled polygon, so the outline drawing
  // holds several shape kinds.
  AddPolyLine(p.Outline, 152, 0, 0,
              {{-2000, -2000}, {2000, -2000}, {2000, 2000}, {-2000, 2000}, {-2000, -2000}});
  AddArc(p.Outline, 152, -1500, 1500, 300, 0, 0, 300);
  AddArc(p.Outline, 100, 0, 0, 2500, 0, 2500, 0);
  AddPolygon(p.Outline, 0, -2000, 2000, {{0, 0}, {400, 0}, {0, -400}});
  return p;
}

} // namespace

TEST(PackageIO, RichPackageRoundTrip) {
  TMessageRecorder messages;
  const TID_Package original = RichPackage();
  const QString text = PackageText(original);
  // The text opens with the version line "0.52" followed by the package name, and has no line end
  // after its last line.
  EXPECT_TRUE(text.startsWith("0.52\r\nQFN-24_4x4 ÄÖ\r\n"));
  EXPECT_FALSE(text.endsWith("\r\n"));

  QString version;
  const TID_Package read = ReadPackage(text, &version);
  EXPECT_EQ(version, "0.52");
  EXPECT_FALSE(PackageReadFailed);
  EXPECT_TRUE(messages.Texts().isEmpty());
  ExpectSamePackage(read, original);
  // Writing the package that was read gives the same text again, so a second pass loses or
  // reformats nothing.
  EXPECT_EQ(PackageText(read), text);
  EXPECT_EQ(ViewText(read), ViewText(original));

  // A final line end, or LF alone, reads the same.
  ExpectSamePackage(ReadPackage(text + "\r\n"), original);
  ExpectSamePackage(ReadPackage(QString(text).replace("\r\n", "\n")), original);
}

TEST(PackageIO, RoundTripThroughFileKeepsEveryCharacter) {
  // TempHome gives a scratch home directory for the files written below.
  TestSupport::TempHome home;
  const TID_Package original = RichPackage();
  const QString path = home.File("QFN.pkg");
  // The file gets a final line end, which the reader accepts just as it does in
  // RichPackageRoundTrip.
  WriteTextFile(path, PackageText(original) + "\r\n");
  ExpectSamePackage(ReadPackage(ReadTextFile(path)), original);

  // A file written on Windows in its code page.
  TID_Package western = FreshPackage();
  western.Desc = "Ø 5 µm, 90°";
  QByteArray bytes;
  // Each character becomes one byte of its code, so characters such as Ø and µ land as single
  // non-ASCII bytes, which ReadTextFile must turn back into the same characters.
  for (QChar c : PackageText(western))
    bytes.append(char(c.unicode())); // Latin-1 and Windows-1252 agree on these
  TestSupport::WriteAll(home.File("Western.pkg"), bytes);
  EXPECT_EQ(ReadPackage(ReadTextFile(home.File("Western.pkg"))).Desc, "Ø 5 µm, 90°");
}

TEST(PackageIO, ControlCharactersInTextFieldsBecomeBlanks) {
  TID_Package p = RichPackage();
  p.PackageName = "A\tB";
  p.Desc = "line one\r\nline two";
  p.Leads[2].Name = "3\n";
  p.LeadGroups[1].Pin1PosBCaption = "\x01x";
  p.UserGridUnits = "M\r";

  // Each control character comes back as one blank, so the CR LF in the description becomes two
  // blanks and every field keeps its own line.
  const TID_Package read = ReadPackage(PackageText(p));
  EXPECT_FALSE(PackageReadFailed);
  EXPECT_EQ(read.PackageName, "A B");
  EXPECT_EQ(read.Desc, "line one  line two");
  EXPECT_EQ(read.Leads[2].Name, "3 ");
  EXPECT_EQ(read.LeadGroups[1].Pin1PosBCaption, " x");
  EXPECT_EQ(read.UserGridUnits, "M ");
  // Everything after the cleaned fields still lines up.
  TID_Package expected = p;
  expected.PackageName = read.PackageName;
  expected.Desc = read.Desc;
  expected.Leads[2].Name = read.Leads[2].Name;
  expected.LeadGroups[1].Pin1PosBCaption = read.LeadGroups[1].Pin1PosBCaption;
  expected.UserGridUnits = read.UserGridUnits;
  ExpectSamePackage(read, expected);

  EXPECT_EQ(ViewLines(p)[4], "line one  line two");
}

// What each layout from "0.3" on holds, by version.
struct TLayoutCase {
  // Each flag says whether that layout holds the feature. Where it does not, the test expects the
  // value the reader falls back on instead of the fixture's own.
  const char *Version;
  bool Name, Wizard, HoleTexts, LengthTexts, Slot, LockedName, GroupLType, GroupPlated, PadLine,
      LeadPaste, PadPos, LockedPADToe, LockedAnnuRing, ExtraField;
};

// gtest uses PrintTo to show a parameter, so a failing case is reported by its version alone.
void PrintTo(const TLayoutCase &c, std::ostream *os) {
  *os << c.Version;
}

class PackageLayouts : public testing::TestWithParam<TLayoutCase> {};

TEST_P(PackageLayouts, FixtureReadsToExpectedModel) {
  const TLayoutCase &c = GetParam();
  TMessageRecorder messages;
  QString version;
  // Each layout has its own fixture, named after its version, e.g. package_0.47.txt for "0.47".
  const TID_Package p = ReadPackage(Fixture(QString("package_%1.txt").arg(c.Version)), &version);
  EXPECT_FALSE(PackageReadFailed);
  EXPECT_TRUE(messages.Texts().isEmpty());
  EXPECT_EQ(version, c.Version);

  // Layouts before 0.43 have no name line, so the name stays at the empty value that InitPackage
  // gave.
  EXPECT_EQ(p.PackageName, c.Name ? "SOIC-8 Test" : "");
  EXPECT_EQ(p.Desc, "Small outline, 8 pins");
  EXPECT_EQ(p.Units, "M");

  ASSERT_EQ(p.LeadGroups.size(), 1u);
  const TLeadGroupRec &g = p.LeadGroups[0];
  EXPECT_EQ(g.Desc, "Main Body");
  EXPECT_EQ(g.PinWizAppName, c.Wizard ? "PinWiz.exe" : "");
  EXPECT_EQ(g.Shape, ptGW);
  EXPECT_EQ(g.PinCount, 8);
  EXPECT_EQ(g.RowPitch, 5080);
  EXPECT_EQ(g.PinLeadAlign, laCenter);
  EXPECT_EQ(g.PinNameStyle, pnsNRow);
  EXPECT_EQ(g.PinColOrder, pcoTtoB);
  EXPECT_EQ(g.TopLength, 200);
  EXPECT_EQ(g.ConBotY, 40);
  EXPECT_EQ(g.PinShape, psRectangle);
  EXPECT_TRUE(g.LeadSMT);
  EXPECT_EQ(g.DefaultToe, dtAuto);
  EXPECT_EQ(g.Slot, c.Slot);
  EXPECT_EQ(g.LType, c.GroupLType ? ltShield : ltSignal);
  // Layouts without the group's Plated line read the group as plated, while the fixtures that have
  // the line say not plated.
  EXPECT_EQ(g.Plated, !c.GroupPlated);
  EXPECT_EQ(g.DefTHTPadShape, c.ExtraField ? dthtRect : dthtAsPin);
  EXPECT_EQ(g.SideSize, 300);
  EXPECT_EQ(g.DecalMaterial, maMed);
  EXPECT_EQ(g.SideSliderPos, 60);
  EXPECT_EQ(g.AppShape, asRect);
  EXPECT_TRUE(g.Pin1PosAEnabled);
  EXPECT_TRUE(g.Pin1PosCChecked);
  EXPECT_EQ(g.RowCountText, "2");
  EXPECT_EQ(g.DecalRuleName, "SOIC");
  EXPECT_EQ(g.Pin1PosCCaption, "Center");
  // Without hole texts the group keeps Clear's "80" and "5", while the fixtures that have them
  // write "81" and "7".
  EXPECT_EQ(g.BigHoleText, c.HoleTexts ? "81" : "80");
  EXPECT_EQ(g.PADRoundText, c.HoleTexts ? "7" : "5");
  // Without length texts the read value is "8", which is the 200 micron TopLength in whole mil
  // (200 / 25.4 ≈ 7.87), against "7.9" in the fixtures that have the line.
  EXPECT_EQ(g.TopLengthText, c.LengthTexts ? "7.9" : "8");
  EXPECT_EQ(g.BotLengthText, c.LengthTexts ? "11.8" : "12");

  ASSERT_EQ(p.Leads.size(), 2u);
  const TLeadRec &l = p.Leads[0];
  EXPECT_EQ(l.XPosition, -1905);
  EXPECT_EQ(l.Name, "1");
  EXPECT_EQ(l.Number, 1);
  EXPECT_EQ(l.Toe, toepBottom);
  EXPECT_EQ(l.AppShape, asRect);
  EXPECT_EQ(l.PasteMinSpace, c.LeadPaste ? 7 : 0);
  // Without the pad position, PAD_XPos falls back on the lead's XPosition of -1905.
  EXPECT_EQ(l.PAD_XPos, c.PadPos ? -1900 : -1905);
  EXPECT_EQ(l.PAD_YPos, c.PadPos ? -2500 : -2540);
  EXPECT_TRUE(l.LockedPos);
  EXPECT_FALSE(l.LockedSize);
  EXPECT_TRUE(l.LockedPAD);
  EXPECT_FALSE(l.LockedPaste);
  EXPECT_TRUE(l.LockedPADPos);
  EXPECT_FALSE(l.LockedPastePos);
  EXPECT_TRUE(l.LockedHole);
  EXPECT_EQ(l.LockedAnnuRing, c.LockedAnnuRing);
  EXPECT_EQ(l.LType, ltMount);
  EXPECT_FALSE(l.Plated);
  EXPECT_EQ(l.Slot, c.Slot);
  EXPECT_EQ(l.LockedName, c.LockedName);
  EXPECT_EQ(l.LockedPADToe, c.LockedPADToe);
  EXPECT_EQ(l.LockedPinType, c.ExtraField);
  EXPECT_EQ(l.YSizeText, "59");
  EXPECT_EQ(l.TopLengthText, c.LengthTexts ? "7.9" : "8");
  EXPECT_EQ(l.PadShape, c.PadLine ? psRRectangle : psRectangle);
  EXPECT_EQ(l.SideSize, c.PadLine ? 300 : 0);
  // Without the pad line, AnnularRing and PADRound keep the lead defaults of 127 and SideSize
  // stays 0.
  EXPECT_EQ(l.AnnularRing, c.PadLine ? 400 : 127);
  EXPECT_EQ(l.PADRound, c.PadLine ? 500 : 127);
  // StackNum is not in the text of any layout, so it reads as -1 for every version.
  EXPECT_EQ(l.StackNum, -1);
  EXPECT_TRUE(p.Leads[1].Deleted);
  EXPECT_EQ(p.Leads[1].PinType, ptManual);
  EXPECT_EQ(p.Leads[1].ShapeID, 1);

  EXPECT_EQ(p.P1DotPos, p1Center);
  EXPECT_EQ(p.OLHeight, 6000);
  EXPECT_EQ(p.OLHeightAlign, laInside);
  EXPECT_TRUE(p.ShowOutline);
  EXPECT_FALSE(p.BodyRect);
  EXPECT_TRUE(p.Pin1Square);
  EXPECT_EQ(p.CenterHeight, 2000);
  EXPECT_TRUE(p.OutlineLock);
  EXPECT_EQ(p.CourtYMin, -4000);
  EXPECT_TRUE(p.CourtIncludeOutline);
  EXPECT_EQ(p.UserGridY, 20);
  EXPECT_EQ(p.OLHeightText, "236");
  EXPECT_EQ(p.CourtYText, "10");
  EXPECT_EQ(p.UserGridDotUnits, "I");
  EXPECT_EQ(p.UserGridUnits, "M");

  EXPECT_EQ(p.Pins.ShapeCount, 2);
  EXPECT_EQ(p.Pins.Shapes[1].X, 1905);
  EXPECT_EQ(p.Pins.Shapes[1].GraphicType, TID_GraphicType::SolidRect);
  EXPECT_EQ(p.Pins.Shapes[1].XYList, (TID_IntArray{-300, -750, 300, 750}));
  EXPECT_EQ(p.Outline.Color, 65535);
  ASSERT_EQ(p.Outline.ShapeCount, 2);
  EXPECT_EQ(p.Outline.Shapes[0].XYCount, 10);
  EXPECT_EQ(p.Outline.Shapes[1].GraphicType, TID_GraphicType::ArcPoints);
  EXPECT_EQ(p.Pads.ShapeCount, 3);
  EXPECT_EQ(p.Pads.Shapes[2].Width, 1000);
  // With no paste shapes, the drawing still reads its colour 255 and an XMin of 1000000.
  EXPECT_EQ(p.Paste.ShapeCount, 0);
  EXPECT_EQ(p.Paste.Color, 255);
  EXPECT_EQ(p.Paste.XMin, 1000000);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Versions, PackageLayouts, testing::Values(
  //            Name   Wiz    Holes  Len    Slot   LName  LType  Plated PadL   Paste  PadPos PADToe Annu   Extra
  TLayoutCase{"0.3",  false, false, false, false, false, false, false, false, false, false, false, false, false, false},
  TLayoutCase{"0.40", false, false, true,  false, false, false, false, false, false, false, false, false, false, false},
  TLayoutCase{"0.41", false, true,  true,  false, false, false, false, false, false, false, false, false, false, false},
  TLayoutCase{"0.42", false, true,  true,  true,  false, false, false, false, false, false, false, false, false, false},
  TLayoutCase{"0.43", true,  true,  true,  true,  false, false, false, false, false, false, false, false, false, false},
  TLayoutCase{"0.44", true,  true,  true,  true,  true,  false, false, false, false, false, false, false, false, false},
  TLayoutCase{"0.45", true,  true,  true,  true,  true,  true,  false, false, false, false, false, false, false, false},
  TLayoutCase{"0.46", true,  true,  true,  true,  true,  true,  true,  false, false, false, false, false, false, false},
  TLayoutCase{"0.47", true,  true,  true,  true,  true,  true,  true,  true,  false, false, false, false, false, false},
  TLayoutCase{"0.48", true,  true,  true,  true,  true,  true,  true,  true,  true,  false, false, false, false, false},
  TLayoutCase{"0.49", true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  false, false, false, false},
  TLayoutCase{"0.50", true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  false, false, false},
  TLayoutCase{"0.51", true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  false, true},
  TLayoutCase{"0.52", true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true}),
  [](const testing::TestParamInfo<TLayoutCase> &info) {
    // Appended rather than added to a temporary: GCC 12's -Wrestrict at -O3.
    std::string name = "V";
    // The version loses its dots to form the test name, so "0.52" gives V052 and "0.3" gives V03.
    name.append(QString(info.param.Version).remove('.').toStdString());
    return name;
  });
// clang-format on

// The oldest layout: one group, scrambled lead and text lines.
TEST(PackageIO, OldLayoutFixtures) {
  struct TOldCase {
    const char *Version;
    bool PadAdjustments, PasteDrawing;
  };
  // Layout 0.05 lacks the pad adjustment lines, and only 0.2 has a paste drawing.
  for (const TOldCase c : {TOldCase{"0.05", false, false}, TOldCase{"0.15", true, false},
                           TOldCase{"0.2", true, true}}) {
    SCOPED_TRACE(c.Version);
    TMessageRecorder messages;
    QString version;
    const TID_Package p = ReadPackage(Fixture(QString("package_%1.txt").arg(c.Version)), &version);
    EXPECT_FALSE(PackageReadFailed);
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(version, c.Version);

    EXPECT_EQ(p.PackageName, "");
    EXPECT_EQ(p.Desc, "Old outline 3");
    EXPECT_EQ(p.Units, "I");
    ASSERT_EQ(p.LeadGroups.size(), 1u);
    const TLeadGroupRec &g = p.LeadGroups[0];
    EXPECT_EQ(g.Desc, "LG 1: Main Body");
    EXPECT_EQ(g.Shape, ptQuad);
    EXPECT_EQ(g.PinCount, 2); // the text line "1+1" wins over line 3
    EXPECT_EQ(g.RowPitch, 3000);
    EXPECT_EQ(p.CenterWidth, 2000);
    EXPECT_EQ(p.CenterHeight, 1500);
    EXPECT_EQ(g.RowLeadAlign, laInside);
    EXPECT_EQ(p.OLHeightAlign, laCenter);
    EXPECT_EQ(g.PinColOrder, pcoBtoT);
    EXPECT_EQ(g.YOffset, 20);
    EXPECT_EQ(g.ConSides, csOddTop);
    EXPECT_EQ(g.ConBotY, 60);
    EXPECT_EQ(g.DefaultToe, dtTop);
    EXPECT_EQ(p.P1DotPos, p1Top);
    EXPECT_EQ(p.P1DotDia, 300);
    EXPECT_EQ(g.PasteMinSpace, 90);
    EXPECT_EQ(g.AppShape, asHP);
    EXPECT_EQ(g.DecalMaterial, maMax);
    EXPECT_EQ(p.CourtYMin, -4000);
    EXPECT_EQ(p.PartHeight, 1200);
    EXPECT_TRUE(g.LeadSMT);
    // Pin 1 of the "0.2" fixture is a polygon, which cannot have a square pad.
    EXPECT_EQ(p.Pin1Square, !c.PasteDrawing);
    EXPECT_FALSE(p.BodyRect);
    EXPECT_TRUE(p.OutlineLock);
    EXPECT_TRUE(p.CourtIncludeOutline);
    EXPECT_TRUE(p.ShowOutline);
    EXPECT_FALSE(p.P1Notch);
    EXPECT_EQ(p.UserGridX, 10);
    EXPECT_EQ(p.UserGridUnits, "M");
    EXPECT_EQ(g.DecalRuleName, "SOIC");
    EXPECT_EQ(g.TopLengthText, "0");
    EXPECT_EQ(g.PinWizAppName, "");

    EXPECT_EQ(g.RowCountText, "1");
    EXPECT_EQ(g.RowPitchText, "118");
    EXPECT_EQ(p.OLWidthText, "197");
    EXPECT_EQ(p.OutLineRoundText, "4");
    EXPECT_EQ(g.PasteGasketText, "2.8");
    EXPECT_EQ(p.CourtYText, "10.2");
    EXPECT_EQ(g.ConBotYText, "2.4");
    EXPECT_EQ(p.PartHeightText, "47");
    EXPECT_EQ(p.CenterHeightText, "59");
    // Without pad adjustments the sliders sit at 30 and the toe and heel sizes at 0 with text "0".
    EXPECT_EQ(g.ToeSliderPos, c.PadAdjustments ? 45 : 30);
    EXPECT_EQ(g.HeelSliderPos, c.PadAdjustments ? 55 : 30);
    EXPECT_EQ(g.SideSliderPos, 30);
    EXPECT_EQ(g.ToeSize, c.PadAdjustments ? 500 : 0);
    EXPECT_EQ(g.ToeSizeText, c.PadAdjustments ? "0.5" : "0");
    EXPECT_EQ(g.HeelSize, c.PadAdjustments ? 508 : 0);
    EXPECT_EQ(g.HeelSizeText, c.PadAdjustments ? "20" : "0");
    EXPECT_EQ(g.SideSize, 0);
    EXPECT_EQ(g.SideSizeText, "0");

    ASSERT_EQ(p.Leads.size(), 3u);
    const TLeadRec &l = p.Leads[0];
    EXPECT_EQ(l.XPosition, -1905);
    EXPECT_EQ(l.YSize, 1500);
    EXPECT_EQ(l.ConOffsetY, 20);
    EXPECT_EQ(l.LType, ltMount);
    EXPECT_EQ(l.Name, "1");
    EXPECT_EQ(l.Number, 1);
    EXPECT_EQ(l.PinShape, c.PasteDrawing ? psPolygon : psRectangle);
    EXPECT_EQ(l.PadShape, l.PinShape);
    EXPECT_TRUE(l.LeadSMT);
    EXPECT_EQ(l.Toe, toepLeft);
    EXPECT_TRUE(l.LockedPos);
    EXPECT_FALSE(l.LockedSize);
    EXPECT_TRUE(l.LockedPAD);
    EXPECT_EQ(l.LockedPaste, c.PasteDrawing);
    EXPECT_FALSE(l.LockedPADPos);
    EXPECT_EQ(l.LockedPastePos, c.PasteDrawing);
    EXPECT_TRUE(l.OnTop);
    EXPECT_FALSE(l.LockedHole);
    EXPECT_TRUE(l.Plated);
    EXPECT_EQ(l.XSizeText, "24");
    EXPECT_EQ(l.GroupNumber, 0);
    EXPECT_EQ(l.GroupPinID, 0);
    EXPECT_EQ(l.PAD_XPos, -1905);
    EXPECT_EQ(l.AnnularRing, 127);
    EXPECT_EQ(l.PADRound, 127);
    EXPECT_EQ(l.TopLengthText, "0");
    EXPECT_EQ(p.Leads[1].Drill, 800);
    EXPECT_FALSE(p.Leads[1].OnTop);
    EXPECT_FALSE(p.Leads[1].Plated);
    EXPECT_EQ(p.Leads[1].GroupPinID, 1);
    EXPECT_EQ(p.Leads[1].PinType, ptAuto);
    EXPECT_EQ(p.Leads[2].PinType, ptCenter); // one lead more than PinCount

    EXPECT_EQ(p.Pins.ShapeCount, 2);
    EXPECT_EQ(p.Outline.ShapeCount, 2);
    EXPECT_EQ(p.Pads.ShapeCount, 3);
    // Without a paste drawing the paste colour stays clWhite; the 0.2 fixture gives 255.
    EXPECT_EQ(p.Paste.Color, c.PasteDrawing ? 255 : clWhite);
  }
}

TEST(PackageIO, LineRules) {
  const QString text = Fixture("package_0.52.txt");
  const TID_Package base = ReadPackage(text);

  // A tab ends a line: what follows is the next line. A short description is "None".
  TID_Package p = ReadPackage(QString(text).replace("Small outline, 8 pins\r\nM\r\n", "AB\tM\r\n"));
  EXPECT_FALSE(PackageReadFailed);
  EXPECT_EQ(p.Desc, "None");
  EXPECT_EQ(p.Units, "M");
  // Only the description differs from the fixture, so restoring it shows that the tab cost no
  // other line.
  p.Desc = base.Desc;
  ExpectSamePackage(p, base);

  // Empty lines stay lines; CR LF, LF CR and a lone LF each end one line.
  const QString mixed = QString(text)
                            .replace("Main Body\r\nPinWiz.exe\r\n", "Main Body\n\rPinWiz.exe\n")
                            .replace("Center\r\n", "\r\n");
  // The first replacement uses LF CR and a lone LF. The second empties the caption line, which
  // must still count as a line so that later fields stay aligned.
  p = ReadPackage(mixed);
  EXPECT_FALSE(PackageReadFailed);
  EXPECT_EQ(p.LeadGroups[0].PinWizAppName, "PinWiz.exe");
  EXPECT_EQ(p.LeadGroups[0].Pin1PosCCaption, "");
  p.LeadGroups[0].Pin1PosCCaption = "Center";
  ExpectSamePackage(p, base);
}

TEST(PackageIO, NewerVersionsAndTextsWithoutVersionAreRefusedEachWithItsMessage) {
  TMessageRecorder messages;
  const TID_Package original = RichPackage();
  // The expected message has an LF CR inside it and is compared exactly as it stands.
  const QString newer =
      "New Package Data Version. Can Not Read\n\rUpdated Application Required.";
  const QString unreadable =
      "Package Data Unreadable: its first line is no version. Can Not Read";
  const QString fixture = Fixture("package_0.52.txt");
  const struct {
    QString Text;
    QString Told;
  } rows[] = {
      {QString(fixture).replace("0.52", "0.53"), newer},
      {QString(fixture).replace("0.52", "1.0"), newer},
      {QString(fixture).replace("0.52", "9.99"), newer},
      {QString(fixture).replace(0, 4, "\u00e9\u00ff\u0102x7"), unreadable},
      {QString(fixture).replace(0, 4, "VER 0.52"), unreadable},
  };
  // Versions above 0.52 get the newer message. Replacing the first four characters, the version,
  // with text that is no version gets the unreadable one.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Text.left(8).toStdString());
    // The recorder is cleared for each row, so each row expects exactly its own single message.
    messages.Clear();
    TID_Package p = original;
    QString version;
    TextToPackage(row.Text, p, version);
    EXPECT_TRUE(PackageReadFailed);
    // p starts as the rich package, so this comparison shows that a refused text writes nothing
    // into the target.
    ExpectSamePackage(p, original);
    EXPECT_EQ(messages.Texts(), QStringList{row.Told});
  }

  // The next good read clears the flag.
  ReadPackage(Fixture("package_0.52.txt"));
  EXPECT_FALSE(PackageReadFailed);
}

TEST(PackageIO, CutOffTextLeavesPackageUnchanged) {
  const TID_Package original = RichPackage();
  const QString full = Fixture("package_0.52.txt");
  const QString rich = PackageText(original);
  // The cuts are: nothing at all, the version alone, half the fixture, all but its last line, the
  // rich text short of its last 20 characters, and the start of the old 0.15 layout.
  for (const QString &cut :
       {QString(), full.left(4), full.left(full.size() / 2), full.left(full.lastIndexOf("\r\n")),
        rich.left(rich.size() - 20), Fixture("package_0.15.txt").left(700)}) {
    SCOPED_TRACE(cut.size());
    TMessageRecorder messages;
    TID_Package p = original;
    QString version;
    TextToPackage(cut, p, version);
    EXPECT_TRUE(PackageReadFailed);
    EXPECT_EQ(messages.Texts(), QStringList{"Package Data Incomplete. Can Not Read"});
    ExpectSamePackage(p, original);
  }
}

// A shape type the drawing engine does not know is damage: the text is
// refused with a message and the package is left as it was.
TEST(PackageIO, UnknownShapeTypeIsRefused) {
  const TID_Package original = RichPackage();
  ASSERT_GT(original.Pads.ShapeCount, 0);
  // 6, 200 and 255 are taken as shape types unknown to the drawing engine. The writer still writes
  // them; only the reader refuses them.
  for (const int type : {6, 200, 255}) {
    SCOPED_TRACE(type);
    TID_Package damaged = original;
    damaged.Pads.Shapes[0].GraphicType = TID_GraphicType(type);
    const QString text = PackageText(damaged);
    TMessageRecorder messages;
    TID_Package p = original;
    QString version;
    TextToPackage(text, p, version);
    EXPECT_TRUE(PackageReadFailed);
    EXPECT_EQ(messages.Texts(), QStringList{"Package Data Damaged. Can Not Read"});
    ExpectSamePackage(p, original);
  }
}

// Counts above the limit are refused before anything is built, and so is a
// dot grid below zero; the package is left as it was.
TEST(PackageIO, PinCountsAboveTheLimitAndNegativeDotGridsAreRefused) {
  const TID_Package original = RichPackage();
  struct TCase {
    const char *Name;
    std::function<void(TID_Package &)> Change;
    QString Message;
  };
  // The limit is 10000, and the message quotes the pin, row or lead count that broke it.
  const QString tooMany = QStringLiteral("Too Many Pins: %1 (at most 10000). Can Not Read");
  // In the all-groups case every group is set to 0 first, so the sum is exactly 6000 + 6000 =
  // 12000: over the limit, although each group alone is under it.
  const TCase cases[] = {
      {"pins of a group", [](TID_Package &p) { p.LeadGroups[0].PinCount = 20'000'000; },
       tooMany.arg(20'000'000)},
      {"rows of a group", [](TID_Package &p) { p.LeadGroups[0].RowCount = 10'001; },
       tooMany.arg(10'001)},
      {"pins of all groups",
       [](TID_Package &p) {
         for (TLeadGroupRec &g : p.LeadGroups)
           g.PinCount = 0;
         p.LeadGroups[0].PinCount = 6000;
         p.LeadGroups.push_back(p.LeadGroups[0]);
       },
       tooMany.arg(12'000)},
      {"leads", [](TID_Package &p) { p.Leads.resize(10'001); }, tooMany.arg(10'001)},
      {"dot grid", [](TID_Package &p) { p.UserGridDot = -1; },
       QStringLiteral("Bad Grid Dot Spacing: -1. Can Not Read")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TID_Package changed = original;
    c.Change(changed);
    // The oversized values go into the text unchecked, so the refusal comes from the reader alone.
    const QString text = PackageText(changed);
    TMessageRecorder messages;
    TID_Package p = original;
    QString version;
    TextToPackage(text, p, version);
    EXPECT_TRUE(PackageReadFailed);
    EXPECT_EQ(messages.Texts(), QStringList{c.Message});
    ExpectSamePackage(p, original);
  }
  // At the limit the package reads.
  TID_Package full = original;
  for (TLeadGroupRec &g : full.LeadGroups)
    g.PinCount = 0;
  // Exactly 10000 pins in one group and 10000 leads still read without failure.
  full.LeadGroups[0].PinCount = 10'000;
  full.Leads.resize(10'000);
  // The target here is default-constructed rather than prepared by InitPackage, and the read still
  // succeeds.
  TID_Package p;
  QString version;
  TextToPackage(PackageText(full), p, version);
  EXPECT_FALSE(PackageReadFailed);
  EXPECT_EQ(p.Leads.size(), 10'000u);
}

TEST(PackageIO, ViewTextMatchesGoldenFile) {
  const QString golden = Fixture("view_0.52.txt");
  // The view of the 0.52 fixture must match the stored golden view file character for character.
  EXPECT_EQ(ViewText(ReadPackage(Fixture("package_0.52.txt"))), golden);
}

TEST(PackageIO, ViewTextEdgeCases) {
  TID_Package empty = FreshPackage();
  InitDrawFile(empty.Pins);
  InitDrawFile(empty.Outline);
  InitDrawFile(empty.Pads);
  empty.LeadGroups[0].PinLeadAlign = laOrigin;
  // An empty package gives seventeen view lines, starting with the view's own version line "VER
  // 0.3" and a lead count of 0.
  EXPECT_EQ(ViewLines(empty), (QStringList{"VER 0.3", "0", "50", "Other", "None", "", "", "2", "2",
                                           "2", "2", "", "0", "0", "", "THT", ""}));

  // Two live pins named "1": the later one in pin order (number 7) is pin 1.
  // The deleted lead counts on line 2 only; its shapes are left out.
  TID_Package p = empty;
  // Adds a lead together with its own pin circle and pad rectangle, whose index becomes its
  // ShapeID.
  auto addLead = [&p](const char *name, int32_t number, int32_t x, bool deleted, bool smt) {
    TLeadRec l;
    l.Name = name;
    l.Number = number;
    l.XPosition = x;
    l.YPosition = -x;
    l.Deleted = deleted;
    l.LeadSMT = smt;
    l.ShapeID = int32_t(p.Leads.size());
    p.Leads.push_back(l);
    AddSolidCircle(p.Pins, x, -x, 255);
    AddSolidRect(p.Pads, x, -x, -254, -127, 254, 127);
  };
  addLead("1", 7, 2540, false, false);
  addLead("1", 3, 1270, false, false);
  addLead("X", 5, 254, true, true);
  const QStringList lines = ViewLines(p);
  EXPECT_EQ(lines[1], "3");
  // Coordinates are in mil, 2540 microns being 100 and 1270 being 50; the deleted lead's circle is
  // missing.
  EXPECT_EQ(lines[5], "SC 100 -100 5 SC 50 -50 5 ");
  // The live leads' positions in mil, number 3 at (50, -50) before number 7 at (100, -100).
  EXPECT_EQ(lines[11], "50 -50 100 -100 ");
  EXPECT_EQ(lines[12], "100");
  EXPECT_EQ(lines[13], "-100");
  EXPECT_EQ(lines[14], "1 1");
  EXPECT_EQ(lines[15], "SMT"); // deleted leads count here
  // Pad rectangles are written as corners in mil. The ±254 by ±127 micron box is ±10 by ±5 mil, so
  // around (100, -100) it spans 90 to 110 and -105 to -95.
  EXPECT_EQ(lines[16], "SR 90 -105 110 -95 SR 40 -55 60 -45 ");

  // A shape no lead owns is left out; the first lead that owns a shape
  // decides, even when a later live lead owns it too.
  p.Leads[1].ShapeID = 5;
  p.Leads[2].ShapeID = 0;
  // Shape 1 now has no owner and is dropped. Shape 0 is owned first by live lead 0, so the deleted
  // lead 2 also claiming it does not drop it.
  EXPECT_EQ(ViewLines(p)[5], "SC 100 -100 5 ");
  p.Leads[0].Deleted = true;
  p.Leads[1].ShapeID = 0;
  // Now lead 0, the first owner of shape 0, is deleted, so the shape is dropped even though live
  // lead 1 owns it too.
  EXPECT_EQ(ViewLines(p)[5], "");
}
