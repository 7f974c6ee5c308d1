// What the Gerber reader does not draw is counted and named, so that a
// drawing read in part is never taken for the whole layer.
#include "Read274.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each case gives a layer body, the text expected from CommandsText and the text expected from
// DefaultDCodesText; an empty text means the reader should list nothing for that case.
struct TLeftOutCase {
  const char *name;
  std::string body; // after the format statement and the aperture D10
  const char *commands;
  const char *defaults;
};

// Wraps a body as a complete layer: absolute coordinates with omitted leading zeros in 2.4 format,
// inches, aperture D10 as a 10 mil circle, and M02 to close the file.
std::string Layer(const std::string &body) {
  return "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\n" + body + "M02*\n";
}

// A stroke, or a region, through points vertices along a zigzag.
std::string LongPath(int points, bool region) {
  // The region form opens G36 before the first move and closes it with G37 on return; for example,
  // points = 3 gives X0Y0D02, X10Y10D01, X20Y0D01.
  std::string body = region ? "D10*\nG36*\nX0Y0D02*\n" : "D10*\nX0Y0D02*\n";
  // Starts at 1 because the D02 move is already the first vertex, so the loop adds points - 1
  // segments and the path has exactly points vertices.
  for (int i = 1; i < points; ++i)
    body += "X" + std::to_string(i * 10) + "Y" + std::to_string(i % 2 * 10) + "D01*\n";
  return body + (region ? "G37*\n" : "");
}

} // namespace

// Every body flashes or strokes something, so the check at the end of the loop shows that what is
// left out never drops the rest of the layer.
TEST(Read274LeftOut, CommandsTheReaderDoesNotCarryOutAreCounted) {
  // Counts are per occurrence: under LPC both the flash and the stroke count, giving 2. Commands
  // with neutral values (IR0, MIA0B0, SFA1B1, IPPOS, a bare SR) are not counted. 80000 points is
  // the last size drawn in full; the 80001-point stroke and the 90000-point region count as 2.
  const TLeftOutCase cases[] = {
      {"plain", "D10*\nX0Y0D03*\n", "", ""},
      {"step and repeat", "%SRX2Y3I1.0J1.0*%\nD10*\nX0Y0D03*\n%SRX1Y1I0J0*%\n",
       "step and repeat (SR): 1", ""},
      {"step and repeat ended only", "%SR*%\nD10*\nX0Y0D03*\n", "", ""},
      {"block aperture", "%ABD20*%\nD10*\nX0Y0D03*\n%AB*%\n", "block apertures (AB): 1", ""},
      {"image rotation", "%IR90*%\nD10*\nX0Y0D03*\n", "image rotation (IR): 1", ""},
      {"no rotation", "%IR0*%\n%MIA0B0*%\n%SFA1B1*%\n%OFA0B0*%\n%IPPOS*%\nD10*\nX0Y0D03*\n", "",
       ""},
      {"mirror and negative image", "%MIA1B0*%\n%IPNEG*%\nD10*\nX0Y0D03*\n",
       "image mirroring (MI): 1, negative image (IP): 1", ""},
      {"load transforms", "%LMXY*%\n%LR45.0*%\n%LS0.5*%\nD10*\nX0Y0D03*\n",
       "load mirroring (LM): 1, load rotation (LR): 1, load scaling (LS): 1", ""},
      {"clear polarity", "D10*\n%LPC*%\nX0Y0D03*\nX0Y0D02*\nX100Y0D01*\n%LPD*%\nX0Y0D03*\n",
       "clear-polarity objects (LPC): 2", ""},
      {"thermal and moire",
       "%AMTH*7,0,0,0.1,0.08,0.01,0*%\n%AMMO*6,0,0,0.1,0.01,0.01,2,0.005,0.12,0*%\n"
       "%ADD11TH*%\n%ADD12MO*%\nD11*\nX0Y0D03*\nD10*\nX0Y0D03*\n",
       "thermal primitives (AM 7): 1, moire primitives (AM 6): 1", ""},
      {"axis select, justify and image offset",
       "%ASAYBX*%\n%IJACBL*%\n%IOA0.5B0*%\nD10*\nX0Y0D03*\n",
       "axis select (AS): 1, image justify (IJ): 1, image offset (IO): 1", ""},
      {"image commands that change nothing",
       "%ASAXBY*%\n%IJALBL*%\n%IJA0B0*%\n%IOA0B0*%\nD10*\nX0Y0D03*\n", "", ""},
      {"unknown macro primitive",
       "%AMU*8,1,0.1,0,0*1,1,0.05,0,0*%\n%ADD11U*%\nD11*\nX0Y0D03*\n",
       "unknown macro primitives (AM 8): 1", ""},
      {"old end-of-macro primitive",
       "%AMU*1,1,0.05,0,0*3*%\n%AMV*1,1,0.05,0,0*3,0*%\n%ADD11U*%\n%ADD12V*%\nD11*\nX0Y0D03*\n",
       "", ""},
      {"clear primitive the drawing cannot erase",
       "%AMCL*21,1,0.2,0.2,0,0,0*1,0,0.05,0,0*%\n%ADD11CL*%\nD11*\nX0Y0D03*\n",
       "clear macro primitives (AM exposure 0): 1", ""},
      {"clear circle reaching another shape",
       "%AMCL*1,1,0.02,0.03,0*1,1,0.2,0,0*1,0,0.1,0,0*%\n%ADD11CL*%\nD11*\nX0Y0D03*\n",
       "clear macro primitives (AM exposure 0): 1", ""},
      {"clear circle over a smaller dark one",
       "%AMCL*1,1,0.05,0,0*1,0,0.1,0,0*%\n%ADD11CL*%\nD10*\nX0Y0D03*\nD11*\nX0Y0D03*\n",
       "clear macro primitives (AM exposure 0): 1", ""},
      {"donut and ring drawn as rings",
       "%AMDN*1,1,0.1,0,0*1,0,0.04,0,0*1,0,0.02,0,0*%\n%ADD11DN*%\n%ADD12C,0.1X0.04*%\n"
       "D11*\nX0Y0D03*\nD12*\nX500Y0D03*\n",
       "", ""},
      {"holes the drawing cannot show",
       "%ADD11R,0.1X0.05X0.02*%\n%ADD12O,0.1X0.05X0.02*%\n%ADD13C,0.1X0.02X0.02*%\n"
       "%ADD14P,0.1X6X0X0.02*%\nD11*\nX0Y0D03*\nD12*\nX0Y0D03*\nD13*\nX0Y0D03*\nD14*\n"
       "X0Y0D03*\nX100Y0D03*\n",
       "aperture holes (AD): 5", ""},
      {"undefined apertures", "D10*\nX0Y0D03*\nD37*\nX0Y0D03*\nD12*\nD37*\nX0Y0D03*\n", "",
       "D37, D12"},
      {"stroke of 80000 points", LongPath(80000, false), "", ""},
      {"region of 80000 points", LongPath(80000, true), "", ""},
      {"stroke and region past 80000 points", LongPath(80001, false) + LongPath(90000, true),
       "regions and strokes of more than 80000 points (the rest drawn as one straight line): 2",
       ""},
  };
  // One path is rewritten for each case, so every read sees only that case's file.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layer.gbr"));
  for (const TLeftOutCase &c : cases) {
    TestSupport::WriteAll(path, QByteArray::fromStdString(Layer(c.body)));
    // A fresh table set and reader per case keep counts and apertures from carrying over between
    // cases.
    TGerberTables tables;
    TGerberReader reader(tables);
    TID_DrawFileFormat drawing;
    reader.ReadFile(path, drawing, QString());
    EXPECT_EQ(reader.LeftOut.CommandsText(), QLatin1String(c.commands)) << c.name;
    EXPECT_EQ(reader.LeftOut.DefaultDCodesText(), QLatin1String(c.defaults)) << c.name;
    EXPECT_GE(drawing.ShapeCount, 1) << c.name;
  }
}

// The first read's step-and-repeat count must not survive into the second read of a plain file,
// which shows that the handed-over record is replaced on each read, not added to.
TEST(Read274LeftOut, EachReadStartsAfreshAndReadGerberFileHandsItOver) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layer.gbr"));
  TestSupport::WriteAll(path, QByteArray::fromStdString(Layer("%SRX2Y2*%\nD10*\nX0Y0D03*\n")));
  ResetGerberTables();
  TID_DrawFileFormat drawing;
  TGerberLeftOut leftOut;
  EXPECT_TRUE(ReadGerberFile(path, drawing, QString(), &leftOut));
  EXPECT_EQ(leftOut.CommandsText(), QStringLiteral("step and repeat (SR): 1"));
  TestSupport::WriteAll(path, QByteArray::fromStdString(Layer("D10*\nX0Y0D03*\n")));
  EXPECT_TRUE(ReadGerberFile(path, drawing, QString(), &leftOut));
  EXPECT_TRUE(leftOut.NothingLeftOut());

  // An RS-274-D file: every D-code it selects is one of the defaults.
  TestSupport::WriteAll(path, "D012*\nX100Y100D03*\nD370*\nX200Y200D03*\nM02*\n");
  // Reset here so that D12 and D370 have no definition left over from the earlier reads and are
  // reported as defaults.
  ResetGerberTables();
  // The third argument supplies the format for a file that has none. The read reports false, yet
  // the record still names the defaults, with D012 written as D12.
  EXPECT_FALSE(ReadGerberFile(path, drawing, QStringLiteral("%FSLAX23Y23*MOIN*%"), &leftOut));
  EXPECT_EQ(leftOut.DefaultDCodesText(), QStringLiteral("D12, D370"));
  ResetGerberTables();
}

// What a read cannot draw in full, or cannot take at all, is named: arcs
// without a circle, a file cut before its end, bytes that are no Gerber and
// a drill file read as a layer.
TEST(Read274LeftOut, ArcsCutFilesAndOtherFilesAreNamed) {
  struct TCase {
    const char *name;
    std::string text;
    int shapes;
    const char *commands;
    bool endMissing;
  };
  // head uses inches in 2.4 format with a 50 mil circle, so X1000 is 100 mils. mmHead uses
  // millimetres in 3.4 format, so X100000 is 10 mm.
  const std::string head = "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0500*%\nD10*\n";
  const std::string mmHead = "%FSLAX34Y34*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n";
  // Shapes is the expected shape count: an arc whose ends lie on no one circle is drawn as nothing
  // and counted, while the cut file keeps its two complete flashes and sets EndMissing.
  const TCase cases[] = {
      // gerbv draws the aperture once where the arc stands.
      {"single-quadrant arc of no sweep", head + "X1000Y0D02*\nG74*\nG03X1000Y0I500J0D01*\nM02*\n",
       1, "", false},
      {"single-quadrant arc whose ends are not on one circle",
       head + "X0Y0D02*\nG74*\nG03X1000Y0I100J300D01*\nM02*\n", 0,
       "single-quadrant arcs whose ends are not on one circle (G74): 1", false},
      // Ends that share neither an X nor a Y are checked the same way: (10,0)
      // to (0,10) mm about I=10, J=3 has no centre that suits both ends.
      {"single-quadrant arc off its circle, ends on no common line",
       mmHead + "X100000Y0D02*\nG74*\nG03X0Y100000I100000J30000D01*\nM02*\n", 0,
       "single-quadrant arcs whose ends are not on one circle (G74): 1", false},
      {"single-quadrant quarter circle, ends on no common line",
       mmHead + "X100000Y0D02*\nG74*\nG03X0Y100000I100000J0D01*\nM02*\n", 1, "", false},
      {"cut before M02", head + "X0Y0D03*\nX100Y0D03*\nX200Y", 2, "", true},
      {"ended by M00", head + "X0Y0D03*\nM00*\n", 1, "", false},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layer.gbr"));
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::WriteAll(path, QByteArray::fromStdString(c.text));
    TGerberTables tables;
    TGerberReader reader(tables);
    TID_DrawFileFormat drawing;
    reader.ReadFile(path, drawing, QString());
    EXPECT_EQ(drawing.ShapeCount, c.shapes);
    EXPECT_EQ(reader.LeftOut.CommandsText(), QLatin1String(c.commands));
    EXPECT_EQ(reader.LeftOut.EndMissing, c.endMissing);
  }

  // The dot of the arc of no sweep is the aperture: 50 mils at its end.
  TestSupport::WriteAll(path, QByteArray::fromStdString(cases[0].text));
  TGerberTables tables;
  TGerberReader reader(tables);
  TID_DrawFileFormat drawing;
  reader.ReadFile(path, drawing, QString());
  ASSERT_EQ(drawing.ShapeCount, 1);
  EXPECT_EQ(drawing.Shapes[0].GraphicType, TID_GraphicType::SolidCircle);
  EXPECT_EQ(drawing.Shapes[0].X, 100);
  EXPECT_EQ(drawing.Shapes[0].XMax - drawing.Shapes[0].XMin, 50);
}

TEST(Read274LeftOut, BinaryBytesAreNoGerberAndADrillFileIsKnown) {
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("junk.gbr"));
  // 300 KiB filled from a fixed linear congruential sequence, keeping the top byte of each step,
  // so the bytes are the same on every run.
  QByteArray bytes(300 * 1024, '\0');
  uint32_t seed = 12345;
  for (char &b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = char(seed >> 24);
  }
  TestSupport::WriteAll(junk, bytes);
  TGerberTables tables;
  TGerberReader reader(tables);
  TID_DrawFileFormat drawing;
  // The drawing already holds one circle, so the count checked afterwards shows that a rejected
  // file leaves the caller's drawing untouched.
  InitDrawFile(drawing);
  AddSolidCircle(drawing, 0, 0, 10);
  // A read of these bytes must throw EGerberError whose message names the file; any return counts
  // as a failure.
  try {
    reader.ReadFile(junk, drawing, QString());
    ADD_FAILURE() << "random bytes were read as Gerber";
  } catch (const EGerberError &e) {
    EXPECT_TRUE(QString::fromStdString(e.what()).contains(junk + " is not a Gerber file"))
        << e.what();
  }
  EXPECT_EQ(drawing.ShapeCount, 1); // the caller's drawing as it was

  // Text with a few UTF-8 comments and NUL padding is Gerber all the same.
  const QString padded = dir.filePath(QStringLiteral("padded.gbr"));
  // A UTF-8 comment and 4000 trailing NUL bytes must not make the text look binary.
  TestSupport::WriteAll(padded, QByteArray("G04 Über-Platine Ω*\n%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%"
                                           "D10*X0Y0D03*M02*") +
                                    QByteArray(4000, '\0'));
  EXPECT_TRUE(reader.ReadFile(padded, drawing, QString()));
  // One shape, not two: a successful read replaces the circle the drawing held, rather than adding
  // to it.
  EXPECT_EQ(drawing.ShapeCount, 1);

  // A drill file with an M48 header and one without a header are both recognised, while the Gerber
  // text above is not.
  const QString drill = dir.filePath(QStringLiteral("board.drl"));
  TestSupport::WriteAll(drill, "M48\n; DRILL file\nFMAT,2\nINCH,TZ\nT1C0.0157\n%\nG90\nG05\nT1\n"
                               "X3.65Y-2.7\nT0\nM30\n");
  EXPECT_TRUE(LooksLikeDrillFile(drill));
  const QString headerless = dir.filePath(QStringLiteral("board.txt"));
  TestSupport::WriteAll(headerless, "METRIC,LZ\nT01C0.800\nT01\nX10000Y20000\nM30\n");
  EXPECT_TRUE(LooksLikeDrillFile(headerless));
  EXPECT_FALSE(LooksLikeDrillFile(padded));
}
