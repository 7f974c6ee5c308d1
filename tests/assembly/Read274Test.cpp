/*
 * Unit tests for the Gerber reader, grouped by what they feed it: single parameter blocks through
 * ParseParameterBlock, coordinate strings through CoordToMils, macro expressions and statements
 * evaluated directly, and whole files written to a temporary directory and read with ReadFile.
 * TGerberTables holds apertures, macros and macro variables and outlives a read, so tests that
 * need a clean start build their own tables, while TRead ties one set of tables to one reader and
 * one drawing for repeated runs. Expected values are mils of drawing coordinates: inches times
 * 1000, millimetres divided by 25.4. The hostile tests check that oversized input ends in an
 * EGerberError while the drawing keeps what it held.
 */
#include "Read274.h"

#include "TestSupport.h"

#include "Checked.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Job format passed to ReadFile for files with no format statement: leading zeros omitted,
// absolute, 3 integer and 5 decimal digits, inches. X12345 reads as 0.12345 inch, 123 mils.
const QString DefaultRs274d = QStringLiteral("%FSLAX35Y35*MOIN*%");

// One read of a Gerber text with tables of its own.
struct TRead {
  // Tables is declared before Reader because members are built in declaration order and Reader is
  // initialised with a reference to it. Swapping the two would hand the reader an unconstructed
  // object.
  TGerberTables Tables;
  // Each Run reuses this reader and these tables, so aperture definitions from one run stay for
  // the next (see TablesPersistBetweenReads).
  TGerberReader Reader{Tables};
  TID_DrawFileFormat Drawing;
  bool Result = false;
  // Holds the written file between runs; the directory goes away with the TRead.
  QTemporaryDir Dir;

  // Each run overwrites layer.gbr and reads it into the same Drawing. An exception thrown by
  // ReadFile passes out of Run and leaves Result as the previous run set it. The tests below
  // expect ReadFile to return false when a file lacks a format statement or an aperture definition
  // of its own.
  bool Run(const std::string &text, const QString &rs274d = DefaultRs274d) {
    const QString path = Dir.filePath(QStringLiteral("layer.gbr"));
    TestSupport::WriteAll(path, QByteArray::fromStdString(text));
    Result = Reader.ReadFile(path, Drawing, rs274d);
    return Result;
  }
  int Count() const { return Drawing.ShapeCount; }
  const TID_DrawRecord &Shape(int i) const { return Drawing.Shapes[size_t(i)]; }
  // The shape's points in drawing coordinates, X and Y alternating.
  std::vector<int32_t> Points(int i) const {
    // XYList holds offsets from the shape's X and Y, so each pair is made absolute. A shape at
    // 100,200 with offsets 0,0 and 10,0 gives 100,200,110,200. An odd trailing value would be
    // skipped by the k + 1 test.
    const TID_DrawRecord &s = Shape(i);
    std::vector<int32_t> out;
    for (size_t k = 0; k + 1 < s.XYList.size(); k += 2) {
      out.push_back(s.X + s.XYList[k]);
      out.push_back(s.Y + s.XYList[k + 1]);
    }
    return out;
  }
  const TApertureEntry &Aperture(int dCode) const { return Tables.ApertureOfDCode(dCode); }
};

// Two integer and four decimal digits in inches, leading zeros omitted: X1000 is 0.1000 inch, 100
// mils.
const std::string Inch24 = "%FSLAX24Y24*%\n%MOIN*%\n";
// Room for coordinates beyond the drawing's range.
const std::string Inch74 = "%FSLAX74Y74*%\n%MOIN*%\n";

using G = TID_GraphicType;

} // namespace

// ---- parameters --------------------------------------------------------------

TEST(Read274Params, FormatStatementAndUnits) {
  TGerberTables tables;
  TGerberReader r(tables);
  // L selects leading zero omission and A absolute coordinates; X24 gives 2 integer plus 4 decimal
  // digits, 6 in all. MOMM sets the scale to 39.37 mils per millimetre.
  r.ParseParameterBlock("%FSLAX24Y24*MOMM*%");
  EXPECT_EQ(r.Params.XFormat.IntDigits, 2);
  EXPECT_EQ(r.Params.XFormat.TotalDigits, 6);
  EXPECT_EQ(r.Params.YFormat.TotalDigits, 6);
  EXPECT_EQ(r.Params.ZeroOmission, TZeroOmission::Leading);
  EXPECT_FALSE(r.Params.Incremental);
  EXPECT_DOUBLE_EQ(r.Params.Scale, 39.37);
  EXPECT_TRUE(r.Params.FormatFound);

  // Only the exact rest "IN*" selects inches.
  r.ParseParameterBlock("%MOIN*%");
  EXPECT_DOUBLE_EQ(r.Params.Scale, 1000.0);
  // Without the asterisk the rest is not "IN*", so the unit falls back to millimetres even though
  // inches were set just before.
  r.ParseParameterBlock("%MOIN%");
  EXPECT_DOUBLE_EQ(r.Params.Scale, 39.37);

  // A short format statement only resets the zero omission.
  TGerberReader fresh(tables);
  // T selects trailing zero omission.
  fresh.ParseParameterBlock("%FSTAX23Y23*%");
  EXPECT_EQ(fresh.Params.ZeroOmission, TZeroOmission::Trailing);
  // Cleared by hand so that the next assertion shows whether the short statement itself sets the
  // flag.
  fresh.Params.FormatFound = false;
  // X2 carries no decimal digit count, so the statement is incomplete: the zero omission resets to
  // None, the digits keep the 2 plus 3 of the earlier statement (5 in all), and FormatFound stays
  // false.
  fresh.ParseParameterBlock("%FSLAX2*%");
  EXPECT_EQ(fresh.Params.ZeroOmission, TZeroOmission::None);
  EXPECT_EQ(fresh.Params.XFormat.TotalDigits, 5);
  EXPECT_FALSE(fresh.Params.FormatFound);

  fresh.ParseParameterBlock("%FSLIX24Y24*LPC*%");
  EXPECT_TRUE(fresh.Params.Incremental);
  EXPECT_FALSE(fresh.Params.DarkPolarity);
  fresh.ParseParameterBlock("%LPd*%");
  EXPECT_TRUE(fresh.Params.DarkPolarity);
}

TEST(Read274Params, ApertureDefinitions) {
  TGerberTables tables;
  TGerberReader r(tables);
  // Inches first, so sizes below convert at 1000 mils per inch.
  r.ParseParameterBlock("%MOIN*%");
  struct Case {
    const char *block;
    int dCode;
    char type;
    int size, x1, y1, x2, y2;
  };
  // Rectangle corners are half the sides about the centre: 0.060 by 0.020 gives -30,-10 to 30,10.
  // An oblong keeps its smaller side as Size and runs between the centres of its round ends: 0.02
  // by 0.06 gives 20 wide with ends at 0,-20 and 0,20, half the length less half the width. An
  // undefined entry reads as type 'E', size 40.
  const Case cases[] = {
      {"%ADD10C,0.05*%", 10, 'C', 50, 0, 0, 0, 0},
      {"%ADD11R,0.060X0.020*%", 11, 'R', 60, -30, -10, 30, 10},
      {"%ADD12O,0.02X0.06*%", 12, 'O', 20, 0, -20, 0, 20},
      {"%ADD15O,0.06X0.02*%", 15, 'O', 20, -20, 0, 20, 0},
      {"%ADD16R,0.02*%", 16, 'R', 20, -10, -10, 10, 10},
      {"%ADD13C*%", 13, 'C', 0, 0, 0, 0, 0},
      {"%ADD14C,ABC*%", 14, 'E', 40, 0, 0, 0, 0}, // nothing defined
      {"%ADD9C,0.05*%", 9, 'E', 40, 0, 0, 0, 0},  // D-codes below 10 are not defined
      {"%ADD4001C,0.05*%", 4001, 'E', 40, 0, 0, 0, 0},
      {"%ADD17O,0.03*%", 17, 'O', 30, 0, 0, 0, 0},  // one size: a circle
      {"%ADD18C,0.0001*%", 18, 'C', 1, 0, 0, 0, 0}, // at least 1 mil
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.block);
    r.ParseParameterBlock(c.block);
    const TApertureEntry &e = tables.ApertureOfDCode(c.dCode);
    EXPECT_EQ(e.Type, c.type);
    EXPECT_EQ(e.Size, c.size);
    EXPECT_EQ(e.X1, c.x1);
    EXPECT_EQ(e.Y1, c.y1);
    EXPECT_EQ(e.X2, c.x2);
    EXPECT_EQ(e.Y2, c.y2);
  }
  // D10, the first code defined, maps to entry 2; a reset table already counts two entries (see
  // Reset below), so definitions are numbered from there.
  EXPECT_EQ(tables.DCodeMap[10], 2);
  EXPECT_TRUE(r.Params.ApertureDefined);

  // A polygon: 4 vertices on a circle of 0.1 inch, unturned.
  r.ParseParameterBlock("%ADD20P,0.1X4X0*%");
  const TApertureEntry &p = tables.ApertureOfDCode(20);
  ASSERT_EQ(p.Type, 'P');
  ASSERT_EQ(p.ShapeCount(), 1);
  const TID_DrawRecord &poly = tables.ApertureShapes.Shapes[size_t(p.FirstShape())];
  EXPECT_EQ(poly.GraphicType, G::Polygon);
  EXPECT_EQ(poly.XYList, (TID_IntArray{50, 0, 0, 50, -50, 0, 0, -50}));
  // Vertex counts are held to what the format allows.
  r.ParseParameterBlock("%ADD21P,0.1X2*%");
  EXPECT_EQ(tables.ApertureOfDCode(21).ShapeCount(), 0);
  r.ParseParameterBlock("%ADD22P,0.1X100000000*%");
  const TApertureEntry &big = tables.ApertureOfDCode(22);
  ASSERT_EQ(big.ShapeCount(), 1);
  EXPECT_EQ(tables.ApertureShapes.Shapes[size_t(big.FirstShape())].XYCount, 24);
}

TEST(Read274Params, TablesGrowPastTheirOldLimits) {
  TGerberTables tables;
  TGerberReader r(tables);
  r.ParseParameterBlock("%MOIN*%");
  // Codes D10 to D2010, each a circle of 0.1000 plus d/10000 inch: D10 is "0.1010", 101 mils;
  // D2009 is "0.3009", 300.9 mils, rounding to 301.
  for (int d = 10; d < 10 + 2001; ++d)
    r.ParseParameterBlock("%ADD" + std::to_string(d) + "C,0." + std::to_string(1000 + d) + "*%");
  EXPECT_EQ(tables.ApertureOfDCode(10).Size, 101);   // 0.1010 inch
  EXPECT_EQ(tables.ApertureOfDCode(2009).Size, 301); // 0.3009 inch
  EXPECT_EQ(tables.ApertureOfDCode(2010).Size, 301); // 0.3010 inch
  // The two entries a fresh table holds, plus the 2001 definitions.
  EXPECT_EQ(tables.ApertureCount, 2003);

  // 501 macros, each a single circle whose diameter is its own number.
  for (int m = 1; m <= 501; ++m)
    r.ParseParameterBlock("%AMM" + std::to_string(m) + "*1,1," + std::to_string(m) + ",0,0*%");
  ASSERT_NE(tables.FindMacro("M1"), nullptr);
  ASSERT_NE(tables.FindMacro("M501"), nullptr);
  // Def keeps the macro body after its name, without the closing percent sign.
  EXPECT_EQ(tables.FindMacro("M501")->Def, "1,1,501,0,0*");

  // Reset returns the tables to two entries, with every code undefined and no macros.
  tables.Reset();
  EXPECT_EQ(tables.ApertureCount, 2);
  EXPECT_EQ(tables.ApertureOfDCode(10).Type, 'E');
  EXPECT_EQ(tables.FindMacro("M1"), nullptr);
}

TEST(Read274Params, MacroExpressions) {
  TGerberTables tables;
  TGerberReader r(tables);
  // Variables start at zero; $1 = 4, $2 = 1, $3 = 2 for the cases below.
  tables.MacroVars.fill(0);
  tables.MacroVars[1] = 4;
  tables.MacroVars[2] = 1;
  tables.MacroVars[3] = 2;
  const struct {
    const char *expression;
    double value;
  } cases[] = {
      {"$1X0.75", 3}, {"$1x0.75", 3},   {"1+2X3", 7},   {"(1+2)x3", 9},
      {"10-2-3", 5},  {"8/2/2", 2},     {"-$1+1", -3},  {"0-$2-$3", -3},
      {"$1+$1", 8},   {"$1/0", 0},      {"2/4", 0.5},   {"abc", 0},
      {"$999", 0},    {"-(1+1)x-2", 4}, {"$1-$2x2", 2}, {"((((1))))", 1},
  };
  // Cases show X or x multiplying more tightly than + and -, subtraction and division grouping
  // from the left (10-2-3 is 5, 8/2/2 is 2), and unary minus before a parenthesis. Division by
  // zero, unparsable text and the variable $999 each give 0.
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(r.EvaluateMacroExpression(c.expression), c.value) << c.expression;

  // An assignment only sets the variable and adds no primitive parameters.
  r.EvaluateMacroStatement("$4=$1x0.75");
  EXPECT_DOUBLE_EQ(tables.MacroVars[4], 3);
  EXPECT_TRUE(tables.MacroParams.empty());
  // A primitive statement evaluates each comma-separated field into MacroParams: 1, then $1+1 = 5,
  // then $4 = 3 from the assignment above.
  r.EvaluateMacroStatement("1,$1+1,$4");
  EXPECT_EQ(tables.MacroParams, (std::vector<double>{1, 5, 3}));
  // A hostile nesting depth evaluates to something without exhausting the stack.
  r.EvaluateMacroExpression(std::string(100000, '('));
}

TEST(Read274Params, MacroPrimitiveGeometry) {
  struct Case {
    const char *name;
    const char *body;
    G type;
    TID_IntArray points; // absolute, relative to the macro origin
    int width;
  };
  const Case cases[] = {
      {"circle", "1,1,0.05,0.1,0*", G::SolidCircle, {}, 50},
      {"circle turned about the origin", "1,1,0.05,0.1,0,90*", G::SolidCircle, {}, 50},
      {"vector line turned about the origin",
       "20,1,0.01,0,0,0.1,0,90*",
       G::PolyLine,
       {0, 0, 0, 100},
       11},
      {"centre line",
       "21,1,0.2,0.1,0.1,0,0*",
       G::Polygon,
       {0, -50, 200, -50, 200, 50, 0, 50, 0, -50},
       0},
      {"centre line turned about the origin",
       "21,1,0.2,0.1,0.1,0,90*",
       G::Polygon,
       {50, 0, 50, 200, -50, 200, -50, 0, 50, 0},
       0},
      {"lower-left line turned about the origin",
       "22,1,0.2,0.1,0,0,90*",
       G::Polygon,
       {0, 0, 0, 200, -100, 200, -100, 0, 0, 0},
       0},
      {"outline", "4,1,3,0,0,1,0,1,1,0,0,0*", G::Polygon, {0, 0, 1000, 0, 1000, 1000, 0, 0}, 0},
      {"regular polygon",
       "5,1,4,0.1,0,0.2,0*",
       G::Polygon,
       {200, 0, 100, 100, 0, 0, 100, -100, 200, 0},
       0},
      {"polygon with assignment and comment",
       "0 a comment, with $2=5 and commas*$2=$2x2*5,1,$1,0,0,$2,90*",
       G::Polygon,
       {0, 100, -87, -50, 87, -50, 0, 100},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TGerberTables tables;
    TGerberReader r(tables);
    r.ParseParameterBlock("%MOIN*%");
    r.ParseParameterBlock(std::string("%AMX*") + c.body + "%");
    // The modifiers set $1 = 3 and $2 = 0.1; only the last case reads them.
    r.ParseParameterBlock("%ADD10X,3X0.1*%");
    const TApertureEntry &e = tables.ApertureOfDCode(10);
    ASSERT_EQ(e.Type, 'M');
    ASSERT_EQ(e.ShapeCount(), 1);
    // Macro primitives are stored in MacroShapes, and the aperture points at its first one.
    const TID_DrawRecord &s = tables.MacroShapes.Shapes[size_t(e.FirstShape())];
    EXPECT_EQ(s.GraphicType, c.type);
    EXPECT_EQ(s.Width, c.width);
    // A circle has no point list; its centre is X and Y. The centre 0.1,0 is 100,0, and turned 90
    // degrees about the origin it moves to 0,100.
    if (c.type == G::SolidCircle) {
      const bool turned = std::string(c.body).ends_with(",90*");
      EXPECT_EQ(s.X, turned ? 0 : 100);
      EXPECT_EQ(s.Y, turned ? 100 : 0);
    } else {
      TID_IntArray abs;
      for (size_t k = 0; k + 1 < s.XYList.size(); k += 2) {
        abs.push_back(s.X + s.XYList[k]);
        abs.push_back(s.Y + s.XYList[k + 1]);
      }
      EXPECT_EQ(abs, c.points);
    }
  }
}

// Each body still makes a macro aperture ('M'), but none adds a shape to MacroShapes: clear
// exposure, too few parameters, vertex counts out of range, moire, thermal, a size beyond the
// drawing's integers and a bare comment.
TEST(Read274Params, MacroPrimitivesThatDrawNothing) {
  const char *bodies[] = {
      "1,0,0.05,0,0*",                  // clear exposure
      "1,1,0.05*",                      // too few parameters
      "5,1,2,0,0,0.2,0*",               // too few polygon vertices
      "5,1,13,0,0,0.2,0*",              // too many polygon vertices
      "4,1,1000000000,0,0,1,1,0*",      // vertex count beyond the parameters
      "4,1,-5,0,0,1,1,0*",              // negative vertex count
      "6,0,0,1.0,0.1,0.2,2,0.01,1,40*", // moire
      "7,0,0,1.0,0.3,0.01,-13*",        // thermal
      "1,1,100000000,0,0*",             // beyond the drawing's integers
      "0 just a comment*",
  };
  for (const char *body : bodies) {
    SCOPED_TRACE(body);
    TGerberTables tables;
    TGerberReader r(tables);
    r.ParseParameterBlock("%MOIN*%");
    r.ParseParameterBlock(std::string("%AMX*") + body + "%");
    r.ParseParameterBlock("%ADD10X,1*%");
    EXPECT_EQ(tables.ApertureOfDCode(10).Type, 'M');
    EXPECT_EQ(tables.MacroShapes.ShapeCount, 0);
  }
}

TEST(Read274Params, DefinitionWithoutModifiersStartsFromZeroedVariables) {
  TGerberTables tables;
  TGerberReader r(tables);
  r.ParseParameterBlock("%MOIN*%");
  r.ParseParameterBlock("%AMCIRC*1,1,$1,0,0*%");
  // D10 gives $1 the value 0.05, so its circle is 50 mils wide.
  r.ParseParameterBlock("%ADD10CIRC,0.05*%");
  // Without modifiers $1 is zero again rather than left at D10's 0.05, so this circle has width 0.
  r.ParseParameterBlock("%ADD11CIRC*%");
  ASSERT_EQ(tables.MacroShapes.ShapeCount, 2);
  EXPECT_EQ(tables.MacroShapes.Shapes[0].Width, 50);
  EXPECT_EQ(tables.MacroShapes.Shapes[1].Width, 0);
  // An unknown macro name maps the code but leaves the entry undefined.
  r.ParseParameterBlock("%ADD12NOSUCH,1*%");
  EXPECT_EQ(tables.ApertureOfDCode(12).Type, 'E');
}

// ---- coordinates ---------------------------------------------------------------

TEST(Read274Data, CoordinatesWithEachZeroOmission) {
  struct Case {
    const char *format;
    const char *digits;
    int mils;
    int64_t hundredths;
  };
  // With leading zeros omitted the digits are right-aligned: "6789" in 3.5 is 0.06789 inch, 67.89
  // mils, Mils 68 and Hundredths 6789. With trailing zeros omitted they are left-aligned: "15" in
  // 2.4 is 15 inches, 15000 mils. In 4.6 millimetres "25400000" is 25.4 mm, exactly 1000 mils.
  const Case cases[] = {
      {"%FSLAX35Y35*MOIN*%", "12345", 123, 12345},
      {"%FSLAX35Y35*MOIN*%", "6789", 68, 6789},
      {"%FSLAX35Y35*MOIN*%", "-6789", -68, -6789},
      {"%FSLAX24Y24*MOIN*%", "001500", 150, 15000},
      {"%FSTAX24Y24*MOIN*%", "15", 15000, 1500000},
      {"%FSTAX24Y24*MOIN*%", "0015", 150, 15000},
      {"%FSAX24Y24*MOIN*%", "001500", 150, 15000},
      {"%FSLAX46Y46*MOMM*%", "-100000000", -3937, -393700}, // ten characters
      {"%FSLAX46Y46*MOMM*%", "25400000", 1000, 100000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.digits);
    TGerberTables tables;
    TGerberReader r(tables);
    r.ParseParameterBlock(c.format);
    // CoordToMils returns the value rounded to mils and in hundredths of a mil.
    const TGerberCoord coord = r.CoordToMils(c.digits, r.Params.XFormat);
    EXPECT_EQ(coord.Mils, c.mils);
    EXPECT_EQ(coord.Hundredths, c.hundredths);
  }
}

// ---- strokes, flashes, regions, arcs -------------------------------------------

TEST(Read274Data, StrokesByApertureType) {
  struct Case {
    const char *aperture;
    const char *draw;
    G type;
    TID_IntArray points; // absolute; for rectangles the two corners
    int width;
  };
  // A square or rectangle stroked along an axis becomes one rectangle covering the swept area:
  // 0.020 by 0.010 from 0,0 to 10,0 gives corners -10,-5 and 20,5. A diagonal stroke, and an
  // oblong or polygon aperture, becomes a polyline of the aperture's width (the oblong's smaller
  // side). Later D01 blocks, and a coordinate block with no D-code after a D01, extend the same
  // polyline; after G91 coordinates are relative, so X100Y100 from 10,0 reaches 20,10.
  const Case cases[] = {
      {"C,0.010", "X0Y0D02*G01X100Y0D01*", G::PolyLine, {0, 0, 10, 0}, 10},
      {"R,0.010X0.010", "X0Y0D02*G01X100Y0D01*", G::SolidRect, {-5, -5, 15, 5}, 0},
      {"R,0.020X0.010", "X0Y0D02*G01X100Y0D01*", G::SolidRect, {-10, -5, 20, 5}, 0},
      {"R,0.010X0.010", "X0Y0D02*G01X100Y100D01*", G::PolyLine, {0, 0, 10, 10}, 10},
      {"O,0.02X0.06", "X0Y0D02*G01X1000Y0D01*", G::PolyLine, {0, 0, 100, 0}, 20},
      {"P,0.05X6", "X0Y0D02*G01X1000Y0D01*", G::PolyLine, {0, 0, 100, 0}, 50},
      {"C,0.010",
       "X0Y0D02*G01X100Y0D01*Y100D01*X0D01*",
       G::PolyLine,
       {0, 0, 10, 0, 10, 10, 0, 10},
       10},
      {"C,0.010", "X0Y0D02*G01X100Y0D01*X200*", G::PolyLine, {0, 0, 10, 0, 20, 0}, 10},
      {"C,0.010", "X0Y0D02*G91*X100Y0D01*X100Y100D01*", G::PolyLine, {0, 0, 10, 0, 20, 10}, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.aperture) + " " + c.draw);
    TRead r;
    EXPECT_TRUE(r.Run(Inch24 + "%ADD10" + c.aperture + "*%\nD10*\n" + c.draw + "M02*\n"));
    ASSERT_EQ(r.Count(), 1);
    const TID_DrawRecord &s = r.Shape(0);
    EXPECT_EQ(s.GraphicType, c.type);
    EXPECT_EQ(r.Points(0), c.points);
    // Rectangles are checked by their corners only.
    if (c.type != G::SolidRect) {
      EXPECT_EQ(s.Width, c.width);
    }
  }
}

TEST(Read274Data, MacroApertureStrokesRoundWithItsSmallerSide) {
  TRead r;
  // The centre line is 0.1 by 0.04, so the stroke's round width is the 40-mil side.
  r.Run(Inch24 + "%AMBOX*21,1,0.1,0.04,0,0,0*%\n%ADD10BOX*%D10*X0Y0D02*G01X1000Y0D01*M02*");
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Shape(0).GraphicType, G::PolyLine);
  EXPECT_EQ(r.Shape(0).Width, 40);
  EXPECT_EQ(r.Points(0), (TID_IntArray{0, 0, 100, 0}));
}

TEST(Read274Data, FlashesByApertureType) {
  TRead r;
  r.Run(Inch24 + "%AMBOX*21,1,0.1,0.1,0,0,0*%\n"
                 "%ADD10C,0.05*%%ADD11R,0.06X0.02*%%ADD12O,0.02X0.06*%%ADD13P,0.1X4*%%ADD14BOX*%\n"
                 "D10*X1000Y2000D03*D11*X1000Y2000D03*D12*X1000Y2000D03*"
                 "D13*X1000Y2000D03*D14*X1000Y2000D03*D99*X1000Y2000D03*\n"
                 "X3000Y3000*\n" // coordinates alone after a flash flash nothing
                 "M02*");
  // Six flashes of the same point; the bare coordinate block after them adds none.
  ASSERT_EQ(r.Count(), 6);
  EXPECT_EQ(r.Shape(0).GraphicType, G::SolidCircle);
  EXPECT_EQ(r.Shape(0).Width, 50);
  EXPECT_EQ(r.Shape(0).X, 100);
  EXPECT_EQ(r.Shape(0).Y, 200);
  EXPECT_EQ(r.Shape(1).GraphicType, G::SolidRect);
  // A 0.06 by 0.02 rectangle about 100,200: corners 70,190 and 130,210.
  EXPECT_EQ(r.Points(1), (TID_IntArray{70, 190, 130, 210}));
  EXPECT_EQ(r.Shape(2).GraphicType, G::PolyLine);
  // The upright oblong flashes as a 20-mil line from 100,180 to 100,220, between the centres of
  // its round ends.
  EXPECT_EQ(r.Points(2), (TID_IntArray{100, 180, 100, 220}));
  EXPECT_EQ(r.Shape(2).Width, 20);
  EXPECT_EQ(r.Shape(3).GraphicType, G::Polygon);
  // The square polygon of radius 50 about 100,200, and the BOX macro as a closed square 50 either
  // side of it.
  EXPECT_EQ(r.Points(3), (TID_IntArray{150, 200, 100, 250, 50, 200, 100, 150}));
  EXPECT_EQ(r.Shape(4).GraphicType, G::Polygon);
  EXPECT_EQ(r.Points(4), (TID_IntArray{50, 150, 150, 150, 150, 250, 50, 250, 50, 150}));
  // An undefined D-code flashes a 40-mil circle.
  EXPECT_EQ(r.Shape(5).GraphicType, G::SolidCircle);
  EXPECT_EQ(r.Shape(5).Width, 40);
  // The extent comes from the polygon and box flashes: x down to 50 and y up to 250.
  EXPECT_EQ(r.Drawing.XMin, 50);
  EXPECT_EQ(r.Drawing.YMax, 250);
}

TEST(Read274Data, ArcsInBothQuadrantModes) {
  struct Case {
    const char *name;
    const char *blocks;
    int count;
    TID_IntArray list; // centre, then the two vectors
  };
  const Case cases[] = {
      {"multi-quadrant full circle",
       "X1000Y0D02*G75*G03X1000Y0I-1000J0D01*",
       1,
       {0, 0, 100, 0, 100, 0}},
      {"multi-quadrant counter-clockwise quarter",
       "X1000Y0D02*G75*G03X0Y1000I-1000J0D01*",
       1,
       {0, 0, 100, 0, 0, 100}},
      {"multi-quadrant clockwise quarter",
       "X0Y1000D02*G75*G02X1000Y0I0J-1000D01*",
       1,
       {0, 0, 100, 0, 0, 100}},
      {"single-quadrant counter-clockwise",
       "X1000Y0D02*G74*G03X0Y1000I1000J0D01*",
       1,
       {0, 0, 100, 0, 0, 100}},
      {"single-quadrant clockwise",
       "X0Y1000D02*G74*G02X1000Y0I0J1000D01*",
       1,
       {0, 0, 100, 0, 0, 100}},
      {"single-quadrant along an axis draws nothing", "X0Y0D02*G74*G03X1000Y0I500J0D01*", 0, {}},
      {"several G words in one block",
       "X1000Y0D02*G75G03X1000Y0I-1000J0D01*",
       1,
       {0, 0, 100, 0, 100, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRead r;
    r.Run(Inch24 + "%ADD10C,0.01*%D10*" + c.blocks + "M02*");
    ASSERT_EQ(r.Count(), c.count);
    if (c.count == 0)
      continue;
    const TID_DrawRecord &s = r.Shape(0);
    EXPECT_EQ(s.GraphicType, G::ArcPoints);
    EXPECT_EQ(s.Width, 10);
    // The centre X and Y are put before the two vectors to match the expected lists.
    TID_IntArray list{s.X, s.Y};
    list.insert(list.end(), s.XYList.begin(), s.XYList.end());
    EXPECT_EQ(list, c.list);
  }
}

TEST(Read274Data, RegionsWithArcs) {
  TRead r;
  // A region from 100,0 counter-clockwise over the top to -100,0, closed by a line back to the
  // start.
  r.Run(Inch24 + "%ADD10C,0.01*%D10*\n"
                 "G36*X1000Y0D02*G75*G03X-1000Y0I-1000J0D01*G01X1000Y0D01*G37*\n"
                 "X5000Y5000D03*M02*");
  ASSERT_EQ(r.Count(), 2);
  const TID_DrawRecord &region = r.Shape(0);
  EXPECT_EQ(region.GraphicType, G::Polygon);
  const TID_IntArray pts = r.Points(0);
  // Start, seven chord ends of the half circle, its end, the closing edge.
  ASSERT_EQ(pts.size(), 20u);
  EXPECT_EQ(pts[0], 100);
  EXPECT_EQ(pts[1], 0);
  EXPECT_EQ(pts[8], 0); // the top of the half circle
  EXPECT_EQ(pts[9], 100);
  // Every Y is checked not to go below zero: the chords stay on the upper half.
  for (size_t k = 1; k < pts.size(); k += 2)
    EXPECT_GE(pts[k], 0);
  // After the region the saved aperture flashes again.
  EXPECT_EQ(r.Shape(1).GraphicType, G::SolidCircle);
  EXPECT_EQ(r.Shape(1).Width, 10);

  // A full circle in a region, and a move in circular mode starting a new contour.
  TRead full;
  // A full circle of radius 100 about 0,0 in a region, then a D02 in circular mode that starts a
  // second contour, the square from 300,0 to 400,100.
  full.Run(Inch24 + "G36*G75*G03*X1000Y0D02*X1000Y0I-1000J0D01*X3000Y0D02*"
                    "G01X4000Y0D01*Y1000D01*X3000D01*G37*M02*");
  ASSERT_EQ(full.Count(), 2);
  // 17 points, 34 values.
  EXPECT_EQ(full.Shape(0).XYCount, 2 * 17); // start, 15 chord ends, end
  EXPECT_EQ(full.Points(1), (TID_IntArray{300, 0, 400, 0, 400, 100, 300, 100}));

  // Selecting an aperture ends the region.
  TRead ended;
  // D10 inside the open region closes it, so the region is one polygon and the flash after it is a
  // circle.
  ended.Run(Inch24 + "%ADD10C,0.01*%G36*X0Y0D02*G01X1000Y0D01*Y1000D01*D10*X0Y0D03*M02*");
  ASSERT_EQ(ended.Count(), 2);
  EXPECT_EQ(ended.Shape(0).GraphicType, G::Polygon);
  EXPECT_EQ(ended.Shape(1).GraphicType, G::SolidCircle);
}

TEST(Read274Data, ClearPolarityIsNotCopper) {
  TRead r;
  // With clear polarity a flash, a stroke, a region and a full circle each make nothing; after LPD
  // only the flash at 2000 remains, 200 mils.
  r.Run(Inch24 + "%ADD10C,0.01*%D10*\n"
                 "%LPC*%X0Y0D03*X0Y0D02*G01X1000Y0D01*D02*"
                 "G36*X0Y0D02*G01X1000Y0D01*Y1000D01*X0Y0D01*G37*"
                 "G75*X1000Y0D02*G03X1000Y0I-1000J0D01*\n"
                 "%LPD*%D10*X2000Y0D03*M02*");
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Shape(0).X, 200);
}

TEST(Read274Data, BlocksThatDoNothing) {
  TRead r;
  // A percent sign inside a G04 comment does not start a parameter block, G40 draws nothing, an
  // empty block is skipped, and the G4 block with coordinates and D03 flashes nothing: only the
  // X1000Y1000 flash, 100 mils, is drawn.
  EXPECT_TRUE(r.Run(Inch24 + "%ADD10C,0.01*%D10*\n"
                             "G04 comment with % inside*\n"
                             "G40*\n"
                             "G04 #@! %TF.FileFunction,Copper*\n"
                             "X1000Y1000D03*\n"
                             "*\n"
                             "G4X1000D03*\n"
                             "M02*"));
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Shape(0).X, 100);
}

TEST(Read274Data, Rs274dFileUsesTheJobFormatAndReportsMissingDefinitions) {
  TRead r;
  // X12345Y6789 with leading zeros omitted in 3.5 inches.
  EXPECT_FALSE(r.Run("D10*X12345Y6789D02*X12345Y6789D03*M02*\n"));
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Shape(0).X, 123);
  EXPECT_EQ(r.Shape(0).Y, 68);
  EXPECT_EQ(r.Shape(0).Width, 40); // undefined aperture

  // A definition from an aperture list stays for the read.
  TRead listed;
  // Stands in the tables as an aperture list would put it: a circle of 12 mils for D10, known
  // before the file is read.
  listed.Tables.NewApertureFor(10) = {'C', 12};
  EXPECT_FALSE(listed.Run("D10*X12345Y6789D03*M02*\n"));
  ASSERT_EQ(listed.Count(), 1);
  EXPECT_EQ(listed.Shape(0).Width, 12);
  // Format statement alone is not enough; with an aperture it is.
  EXPECT_FALSE(listed.Run(Inch24 + "D10*X0Y0D03*"));
  // D11 is defined in this file, so the file is complete.
  EXPECT_TRUE(listed.Run(Inch24 + "%ADD11C,0.01*%D11*X0Y0D03*"));
}

TEST(Read274Data, TablesPersistBetweenReads) {
  TRead r;
  r.Run(Inch24 + "%ADD10C,0.05*%%ADD11P,0.1X4*%D11*X0Y0D03*M02*");
  ASSERT_EQ(r.Count(), 1);
  // The next file still knows D10; the polygon shapes belong to the first
  // read only and are not drawn from a stale list.
  r.Run(Inch24 + "D10*X0Y0D03*D11*X0Y0D03*M02*");
  // One shape: D10 from the first read flashes, while D11's polygon from the first read draws
  // nothing now.
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Shape(0).Width, 50);
}

TEST(Read274Data, Errors) {
  TRead r;
  EXPECT_THROW(r.Reader.ReadFile(r.Dir.filePath("missing.gbr"), r.Drawing, DefaultRs274d),
               EGerberError);
  // A good read whose drawing should survive the failing read below.
  r.Run(Inch24 + "%ADD10C,0.01*%D10*X100Y0D03*M02*");
  ASSERT_EQ(r.Count(), 1);
  try {
    // Seven integer digits of inches: beyond the drawing's 32-bit mils.
    r.Run(Inch74 + "%ADD10C,0.01*%D10*X0Y0D03*X99999999999Y0D03*M02*");
    FAIL() << "no error";
  } catch (const EGerberError &e) {
    EXPECT_NE(std::string(e.what()).find("Coordinate out of range"), std::string::npos);
  }
  // The drawing keeps what the last good read put there.
  EXPECT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Shape(0).X, 10);
  // A file that would fill the drawing without end stops at the limit.
  r.Reader.ShapeLimit = 1000;
  std::string many = Inch24 + "%AMMANY*";
  for (int i = 0; i < 100; ++i)
    many += "1,1,0.01," + std::to_string(i) + ",0*";
  many += "%%ADD10MANY*%D10*";
  for (int i = 0; i < 11; ++i)
    many += "X0Y0D03*";
  EXPECT_THROW(r.Run(many), EGerberError);
  // Restored so later runs on this TRead are not held to the small limit.
  r.Reader.ShapeLimit = 10000000;
  // The reader is usable again afterwards.
  EXPECT_TRUE(r.Run(Inch24 + "%ADD10C,0.01*%D10*X100Y0D03*M02*"));
  EXPECT_EQ(r.Count(), 1);
}

TEST(Read274Data, LongPathKeepsItsLatestPoint) {
  // A 1-mil circle stroked through 80005 D01 points zigzagging between X 0 and X 10 while Y climbs
  // 10 each step.
  std::string text = Inch24 + "%ADD10C,0.001*%D10*X0Y0D02*G01*";
  for (int i = 1; i <= 80005; ++i) {
    text.append("X").append(std::to_string(i % 2 ? 10 : 0));
    text.append("Y").append(std::to_string(i * 10)).append("D01*");
  }
  TRead r;
  r.Run(text);
  ASSERT_EQ(r.Count(), 1);
  // The test expects 80000 points held in the shape, fewer than the 80006 of the path, with the
  // latest point among them.
  EXPECT_EQ(r.Shape(0).XYCount, 2 * 80000);
  const TID_IntArray pts = r.Points(0);
  // The last Y, 800050 in 2.4, is 80.005 inch, 80005 mils.
  EXPECT_EQ(pts.back(), 80005);
}

// The same blocks give the same drawing however the file breaks its lines,
// also where a block is split across the reader's buffer or a line break
// falls inside a word or a parameter block.
TEST(Read274Data, LineBreaksAndBufferEdgesDoNotChangeTheDrawing) {
  // Blocks covering format, a macro with modifiers, all three D-codes, a comment holding a percent
  // sign, strokes, flashes, a full circle and a region with an arc.
  const std::vector<std::string> blocks = {
      "%FSLAX24Y24*%", "%MOIN*%", "%AMBOX*21,1,$1,$2,0,0,0*1,1,$3,0,0*%",
      "%ADD10C,0.01*%", "%ADD11BOX,0.05X0.03X0.02*%", "%ADD12R,0.02X0.01*%",
      "G04 a comment with % inside*", "D10*", "X1000Y1000D02*", "G01X2000Y1000D01*",
      "Y2000D01*", "D11*", "X3000Y3000D03*", "D12*", "X100Y200D03*", "X100Y900D02*",
      "Y1900D01*", "G75*", "D10*", "X5000Y0D02*", "G03X5000Y0I-500J0D01*",
      "G36*", "X0Y0D02*", "G01X1000Y0D01*", "G03X1000Y1000I0J500D01*",
      "G01X0Y0D01*", "G37*"};
  // Enough copies that blocks lie across the edges of the read buffer.
  const auto text = [&](const std::string &between, bool splitWords) {
    std::string out;
    // 12000 copies so that blocks lie across the edges of the read buffer, as the lambda's comment
    // states.
    for (int copy = 0; copy < 12000; ++copy)
      for (const std::string &b : blocks) {
        // Splitting three characters in puts the separator inside a word or a parameter block, for
        // example "%FS" then the break then "LAX24Y24*%".
        if (splitWords && b.size() > 4)
          out += b.substr(0, 3) + between + b.substr(3);
        else
          out += b;
        out += between;
      }
    return out + "M02*";
  };
  TRead plain;
  ASSERT_TRUE(plain.Run(text("", false)));
  // Seven shapes a copy: the D10 polyline, two shapes from the BOX flash (one per primitive), the
  // D12 flash, the D12 stroke, the full circle and the region.
  ASSERT_EQ(plain.Count(), 12000 * 7);

  struct TCase {
    const char *Name;
    std::string Between;
    bool SplitWords;
  };
  const TCase cases[] = {{"LF", "\n", false},
                         {"CR LF", "\r\n", false},
                         {"line break inside words", "\n", true},
                         {"tabs and CR LF inside words", "\t\r\n", true}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TRead r;
    ASSERT_TRUE(r.Run(text(c.Between, c.SplitWords)));
    ASSERT_EQ(r.Count(), plain.Count());
    // Each shape must match field by field, not just in count.
    for (int i = 0; i < r.Count(); ++i) {
      const TID_DrawRecord &a = r.Shape(i), &b = plain.Shape(i);
      ASSERT_TRUE(a.X == b.X && a.Y == b.Y && a.Width == b.Width &&
                  a.GraphicType == b.GraphicType && a.XYList == b.XYList)
          << "shape " << i;
    }
    // The extents must match as well.
    EXPECT_EQ(r.Drawing.XMin, plain.Drawing.XMin);
    EXPECT_EQ(r.Drawing.YMax, plain.Drawing.YMax);
  }
}

// The error names the block as the program read it: line breaks left out.
TEST(Read274Data, OutOfRangeErrorQuotesTheBlockWithoutItsLineBreaks) {
  TRead r;
  try {
    // A CR LF inside the X word of an out-of-range coordinate; the message quotes the block with
    // the break removed.
    r.Run(Inch74 + "%ADD10C,0.01*%D10*X0Y0D03*X999\r\n99999999Y0D03*M02*");
    FAIL() << "no error";
  } catch (const EGerberError &e) {
    EXPECT_NE(std::string(e.what()).find("near \"X99999999999Y0D03*\""), std::string::npos)
        << e.what();
  }
}

// ---- hostile files ---------------------------------------------------------------

namespace {

// Hostile test files under the data directory given at build time.
const QString HostileData = QStringLiteral(TARNWICK_TEST_DATA "/gerber_hostile/");

// UsedValues counts X and Y values, so halving gives points.
int64_t PointsOf(const TID_DrawFileFormat &drawing) {
  int64_t points = 0;
  for (int32_t i = 0; i < drawing.ShapeCount; ++i)
    points += int64_t(drawing.Shapes[size_t(i)].UsedValues() / 2);
  return points;
}

} // namespace

// A macro primitive takes every parameter its statement holds: an outline
// of any vertex count is drawn. What bounds it is the read's point budget.
TEST(Read274Hostile, OutlinesOfAnyLengthAreBoundOnlyByTheReadsBudget) {
  TGerberTables tables;
  TGerberReader r(tables);
  // A statement of 150 fields, 1 to 150; all are kept.
  std::string statement = "1";
  for (int i = 2; i <= 150; ++i)
    statement.append(",").append(std::to_string(i));
  r.EvaluateMacroStatement(statement);
  ASSERT_EQ(tables.MacroParams.size(), size_t(150));
  EXPECT_EQ(tables.MacroParams.back(), 150.0);

  // An outline of n vertices gives n + 1 points, the last equal to the first since i % 7 and i % 5
  // are both zero at i = 0; with n = 400, i = 400 gives 1 and 0, so the repeat does not close it
  // exactly.
  auto outline = [](int vertices) {
    std::string s = "4,1," + std::to_string(vertices);
    for (int i = 0; i <= vertices; ++i)
      s.append(",").append(std::to_string(i % 7)).append(",0.").append(std::to_string(i % 5));
    return s + ",0*";
  };
  TRead read;
  read.Run(Inch24 + "%AMOK*" + outline(47) + "%%AMBIG*" + outline(48) + "%%AMHUGE*" + outline(400) +
           "%%ADD10OK*%%ADD11BIG*%%ADD12HUGE*%D10*X0Y0D03*D11*X0Y0D03*D12*X0Y0D03*M02*");
  // Outlines of 47, 48 and 400 vertices are each drawn in full, with 48, 49 and 401 points.
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.Shape(0).UsedValues(), size_t(2 * 48));
  EXPECT_EQ(read.Shape(1).UsedValues(), size_t(2 * 49));
  EXPECT_EQ(read.Shape(2).UsedValues(), size_t(2 * 401));

  // An outline beyond the points a file of its size may make ends the read
  // with the budget's message before its points are made.
  TRead small;
  // 300 points is fewer than the 401 of the large outline.
  small.Reader.PointLimit = 300;
  try {
    small.Run(Inch24 + "%AMHUGE*" + outline(400) + "%%ADD12HUGE*%D12*X0Y0D03*M02*");
    FAIL() << "no error";
  } catch (const EGerberError &e) {
    EXPECT_NE(std::string(e.what()).find("more than 300 points"), std::string::npos) << e.what();
  }
  // The error comes before the macro's shape is made, so MacroShapes stays empty.
  EXPECT_EQ(small.Tables.MacroShapes.ShapeCount, 0);
}

// A file of a few KB whose macro is flashed again and again stops at what a
// file of its size can describe, with a message, instead of taking memory
// without bound; the drawing keeps what it had.
TEST(Read274Hostile, AMacroFlashBombEndsAtThePointLimit) {
  TGerberTables tables;
  TGerberReader reader(tables);
  TID_DrawFileFormat drawing;
  InitDrawFile(drawing);
  // The drawing starts with one shape so the test can show that the failed read leaves it there.
  AddSolidCircle(drawing, 1, 2, 3);
  const QString file = HostileData + QStringLiteral("macro_flash_bomb.gbr");
  try {
    reader.ReadFile(file, drawing, DefaultRs274d);
    FAIL() << "no error";
  } catch (const EGerberError &e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("points"), std::string::npos) << text;
    EXPECT_NE(text.find("more than a file of its size can describe"), std::string::npos) << text;
  }
  EXPECT_EQ(drawing.ShapeCount, 1);
  // The macro's shapes are all there, its 400-vertex outline included.
  ASSERT_EQ(tables.MacroShapes.ShapeCount, 21);
  EXPECT_EQ(tables.MacroShapes.Shapes[0].UsedValues(), size_t(2 * 401));

  // The same macro flashed a hundred times is an ordinary file.
  QFile bomb(file);
  ASSERT_TRUE(bomb.open(QIODevice::ReadOnly));
  std::string text = bomb.readAll().toStdString();
  // The file's text up to its first flash, followed by 100 flashes at different X.
  text = text.substr(0, text.find("X0Y0D03*"));
  for (int i = 0; i < 100; ++i)
    text += "X" + std::to_string(i) + "Y0D03*";
  TRead fewer;
  fewer.Run(text + "M02*");
  EXPECT_EQ(fewer.Count(), 100 * 21);
  // Each flash copies all 21 macro shapes: 100 times (20 × 48 + 401) points.
  EXPECT_EQ(PointsOf(fewer.Drawing), 100 * (20 * 48 + 401));
}

TEST(Read274Hostile, DigitsBeyondTheFormatAreDropped) {
  struct Case {
    const char *format;
    const char *digits;
    int mils;
  };
  // Digits past what the format holds are dropped. In 3.6 millimetres "-25400000099" keeps nine
  // digits, -254.000000 mm, which is -10 inches, -10000 mils. With trailing zeros omitted
  // "0015009" keeps "001500", 0.15 inch, 150 mils; with no omission "00150099" does the same.
  const Case cases[] = {
      {"%FSLAX36Y36*MOMM*%", "12345678901234567890123", 4860}, // 123.456789 mm
      {"%FSLAX36Y36*MOMM*%", "-25400000099", -10000},
      {"%FSTAX24Y24*MOIN*%", "0015009", 150},
      {"%FSAX24Y24*MOIN*%", "00150099", 150},
      {"%FSLAX35Y35*MOIN*%", "12345", 123}, // within the format: as before
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.digits);
    TGerberTables tables;
    TGerberReader r(tables);
    r.ParseParameterBlock(c.format);
    EXPECT_EQ(r.CoordToMils(c.digits, r.Params.XFormat).Mils, c.mils);
  }

  TRead read;
  read.Reader.ReadFile(HostileData + QStringLiteral("long_coordinates.gbr"), read.Drawing,
                       DefaultRs274d);
  ASSERT_EQ(read.Count(), 1);
  // The file's coordinates give the same mils as the first two cases.
  EXPECT_EQ(read.Shape(0).X, 4860);
  EXPECT_EQ(read.Shape(0).Y, 10000);
}

TEST(Read274Hostile, AValueBeyondTheDrawingIsAnErrorNamingItsBlock) {
  TRead read;
  try {
    read.Reader.ReadFile(HostileData + QStringLiteral("long_coordinate_out_of_range.gbr"),
                         read.Drawing, DefaultRs274d);
    FAIL() << "no error";
  } catch (const EGerberError &e) {
    // The message names the error and quotes the whole block.
    EXPECT_NE(std::string(e.what()).find("Coordinate out of range"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("X99999999900000000000000Y0D03*"), std::string::npos)
        << e.what();
  }
  // Without a format every digit counts: more than a board can need is out
  // of range too.
  TGerberTables tables;
  TGerberReader r(tables);
  // A default TCoordFormat sets no digit counts, so all 19 digits count and the value is out of
  // range; this throws ERangeError rather than EGerberError.
  EXPECT_THROW(r.CoordToMils("1234567890123456789", TCoordFormat{}), ERangeError);
}
