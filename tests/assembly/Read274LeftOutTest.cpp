// What the Gerber reader does not draw is counted and named, so that a
// drawing read in part is never taken for the whole layer.
#include "Read274.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TLeftOutCase {
  const char *name;
  std::string body; // after the format statement and the aperture D10
  const char *commands;
  const char *defaults;
};

std::string Layer(const std::string &body) {
  return "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\n" + body + "M02*\n";
}

} // namespace

TEST(Read274LeftOut, CommandsTheReaderDoesNotCarryOutAreCounted) {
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
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("layer.gbr"));
  for (const TLeftOutCase &c : cases) {
    TestSupport::WriteAll(path, QByteArray::fromStdString(Layer(c.body)));
    TGerberTables tables;
    TGerberReader reader(tables);
    TID_DrawFileFormat drawing;
    reader.ReadFile(path, drawing, QString());
    EXPECT_EQ(reader.LeftOut.CommandsText(), QLatin1String(c.commands)) << c.name;
    EXPECT_EQ(reader.LeftOut.DefaultDCodesText(), QLatin1String(c.defaults)) << c.name;
    EXPECT_GE(drawing.ShapeCount, 1) << c.name;
  }
}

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
  ResetGerberTables();
  EXPECT_FALSE(ReadGerberFile(path, drawing, QStringLiteral("%FSLAX23Y23*MOIN*%"), &leftOut));
  EXPECT_EQ(leftOut.DefaultDCodesText(), QStringLiteral("D12, D370"));
  ResetGerberTables();
}
