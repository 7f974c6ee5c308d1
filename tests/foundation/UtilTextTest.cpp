/*
 * Checks the text helpers that read space-separated fields with quoting, test and parse integers,
 * decimals, small arithmetic and lengths with units, and clean or reshape strings. NextField
 * removes the field and its trailing separators from the line it is given, so repeated calls walk
 * a line; the integer and float readers build on it and accumulate an error flag. Number parsing
 * is also checked to ignore the process locale.
 */
#include "UtilText.h"

#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// All fields of a line, in order, until the line is used up.
QStringList AllFields(QString line) {
  QStringList fields;
  // The do-while takes one field even from an empty line, which is why empty input yields a single
  // empty field.
  do
    fields << NextField(line);
  while (!line.isEmpty());
  return fields;
}

} // namespace

TEST(UtilText, NextFieldSyntax) {
  struct Row {
    QString line;
    // An unquoted field ends at a space, so commas inside a word and tabs stay in it; doubled
    // quotes inside quotes give one quote, and an unclosed quote yields an empty field.
    QStringList fields;
  } rows[] = {
      {"A,B C", {"A,B", "C"}},
      {"  ,, R1 ,  R2,", {"R1", "R2,"}},
      {"R1 , R2 ,", {"R1", "R2"}},
      {R"("a ""b"" c" , next)", {R"(a "b" c)", "next"}},
      {R"("x"y z)", {"x", "y", "z"}},
      {R"(ab"c d)", {R"(ab"c)", "d"}},
      {R"("open field)", {""}},
      {R"("")", {""}},
      {R"(A ")", {"A", R"(")"}},
      {" , ,", {""}},
      {"", {""}},
      {"a\tb c", {"a\tb", "c"}},
  };
  for (const auto &r : rows)
    EXPECT_EQ(AllFields(r.line), r.fields) << r.line.toStdString();
}

TEST(UtilText, NextFieldLeavesRestReady) {
  QString line = R"("say ""hi""", , rest of  line)";
  EXPECT_EQ(NextField(line), R"(say "hi")");
  EXPECT_EQ(line, "rest of  line");

  line = R"("unclosed ""x"" still)";
  // An unclosed quoted field consumes the rest of the line.
  EXPECT_EQ(NextField(line), "");
  EXPECT_EQ(line, "");
}

TEST(UtilText, QuoteStrRoundTripsThroughNextField) {
  for (const QString &text :
       {QString("plain"), QString(R"(a "q" b)"), QString(" , "), QString(R"("")")}) {
    // Each text, even one holding blanks, commas or quotes, reads back whole and leaves the tail.
    QString line = QuoteStr(text) + " tail";
    EXPECT_EQ(NextField(line), text);
    EXPECT_EQ(line, "tail");
  }
  EXPECT_EQ(QuoteStr(R"(a"b)"), R"("a""b")");
}

TEST(UtilText, NextIntAndFloatFieldsCollectErrors) {
  QString line = "12 x -3 1.5 .";
  int32_t i = 7;
  bool error = false;
  // The readers return the error flag, true once any field has failed, and keep the previous value
  // on failure.
  EXPECT_FALSE(NextIntField(line, i, error));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(NextIntField(line, i, error));
  EXPECT_EQ(i, 12);                          // kept on error
  EXPECT_TRUE(NextIntField(line, i, error)); // flag stays set
  EXPECT_EQ(i, -3);

  double d = 9;
  error = false;
  EXPECT_FALSE(NextFloatField(line, d, error));
  EXPECT_DOUBLE_EQ(d, 1.5);
  EXPECT_TRUE(NextFloatField(line, d, error));
  EXPECT_DOUBLE_EQ(d, 1.5);
}

TEST(UtilText, NumbersIgnoreProcessLocale) {
  // The default locale is reset at the end; EXPECT checks do not abort, so the reset runs even
  // when one fails.
  QLocale::setDefault(QLocale(QLocale::German));
  QString line = "2.5 1,5";
  double d = 0;
  bool error = false;
  NextFloatField(line, d, error);
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_FALSE(error);
  NextFloatField(line, d, error);
  EXPECT_TRUE(error);
  int32_t um = 0;
  QChar unit;
  EXPECT_TRUE(ParseDimension("1.25MM", um, unit));
  EXPECT_EQ(um, 1250);
  QLocale::setDefault(QLocale::c());
}

TEST(UtilText, IsIntStr) {
  struct Row {
    QString text;
    // After trimming, at most nine characters with an optional leading minus pass, so 999999999 is
    // accepted while 1234567890 and -123456789 are not; only ASCII digits count.
    bool ok;
  } rows[] = {{" 42 ", true},      {"\t42\r\n", true}, {"-12345678", true},   {"999999999", true},
              {"-99999999", true}, {"-0", true},       {"4 2", false},        {"+4", false},
              {"--5", false},      {"4-", false},      {"1234567890", false}, {"-123456789", false},
              {"", false},         {"-", false},       {"   ", false},        {"1.0", false},
              {"١٢", false}};
  for (const auto &r : rows)
    EXPECT_EQ(IsIntStr(r.text), r.ok) << r.text.toStdString();
}

TEST(UtilText, IsFloatStr) {
  struct Row {
    QString text;
    // No blanks, plus sign or exponent are allowed, and a lone point or minus is rejected.
    bool ok;
  } rows[] = {{"12.5", true}, {"-.5", true},     {"5.", true},   {"0.250", true},
              {"-3", true},   {"12.5.1", false}, {"1-2", false}, {"+3", false},
              {" 3", false},  {"3 ", false},     {"", false},    {".", false},
              {"-", false},   {"+1", false},     {"1e3", false}, {"--1", false}};
  for (const auto &r : rows)
    EXPECT_EQ(IsFloatStr(r.text), r.ok) << r.text.toStdString();
}

TEST(UtilText, CleaningRoutines) {
  EXPECT_EQ(TrimBlanks("\t\x01 a b \r\n"), "a b");
  // A non-breaking space is not trimmed.
  EXPECT_EQ(TrimBlanks(QString(" \u00A0x ")), QString("\u00A0x"));
  EXPECT_EQ(UpperCaseAscii(QString("abz-\u00E9\u00DF1")), QString("ABZ-\u00E9\u00DF1"));
  EXPECT_EQ(CtrlToSpace("a\tb\x1f"
                        "c"),
            "a b c");
  EXPECT_EQ(CtrlToSpaceTrim("\ta\tb\n"), "a b");
  QString s = " ,\tA,B";
  // StripLeadingBlanks changes its argument and returns the same text.
  EXPECT_EQ(StripLeadingBlanks(s), "A B");
  EXPECT_EQ(s, "A B");
  EXPECT_EQ(SpacesToTilde("a b  c"), "a~b~~c");
  EXPECT_EQ(TildesToSpaces("a~b~~c"), "a b  c");
  EXPECT_EQ(AppendInt("R", -12), "R-12");
  EXPECT_TRUE(IsShortName("a"));
  EXPECT_TRUE(IsShortName(QString(30, 'x')));
  EXPECT_FALSE(IsShortName(""));
  EXPECT_FALSE(IsShortName(QString(31, 'x')));
}

TEST(UtilText, PadTo) {
  // Longer text is cut to the width, and a zero or negative width gives an empty string.
  EXPECT_EQ(PadTo("AB", 4), "AB  ");
  EXPECT_EQ(PadTo("ABCDE", 3), "ABC");
  EXPECT_EQ(PadTo("ABC", 3), "ABC");
  EXPECT_EQ(PadTo("ABC", 0), "");
  EXPECT_EQ(PadTo("ABC", -1), "");
}

TEST(UtilText, SanitizeText) {
  struct Row {
    QString in;
    QChar rep;
    // A 0 before a point is dropped unless nothing follows it, blank runs collapse and trailing
    // ones go, parentheses vanish, and other unkept characters become the replacement; Ω stays but
    // ° does not.
    QString out;
  } rows[] = {
      {"0.1 uF  (X7R)", ' ', ".1 uF X7R"},
      {"0.1UF", ' ', ".1UF"},
      {"0.", ' ', "0."},
      {"  10K  ", ' ', " 10K"},
      {"A&B'C:D", '-', "A-B-C-D"},
      {"a\tb!c", ' ', "a b c"},
      {QString("50\u00B0C\u2126"), ' ', QString("50 C\u2126")},
      {"#$%,-./={|}~\"", ' ', "#$%,-./={|}~\""},
      {"x_y^z", '~', "x~y~z"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(SanitizeText(r.in, r.rep), r.out) << r.in.toStdString();
}

TEST(UtilText, SplitNumberPrefix) {
  QString unit = "old", number = "old";
  // Number and unit are split and trimmed and the unit upper-cased; empty input clears both.
  SplitNumberPrefix("  -1.5 mm ", unit, number);
  EXPECT_EQ(number, "-1.5");
  EXPECT_EQ(unit, "MM");
  SplitNumberPrefix("mil", unit, number);
  EXPECT_EQ(number, "");
  EXPECT_EQ(unit, "MIL");
  SplitNumberPrefix("", unit, number);
  EXPECT_EQ(number, "");
  EXPECT_EQ(unit, "");
}

TEST(UtilText, ParseIntExpr) {
  struct Row {
    QString text;
    bool ok;
    // One operator joins two integers, division truncates toward zero, letters after the second
    // number are ignored, and a failed parse leaves the value untouched; overflow throws instead
    // of returning false.
    int32_t value;
  } rows[] = {{"-5", true, -5},    {"5--3", true, 8},     {"7/2", true, 3},  {"-7/2", true, -3},
              {"5+3XYZ", true, 8}, {" 6 * 7 ", true, 42}, {"10-4", true, 6}, {"42", true, 42},
              {"5-", false, 0},    {"3/0", false, 0},     {"", false, 0},    {"x", false, 0},
              {"5+X", false, 0},   {"1.5*2", false, 0},   {"-", false, 0},   {"5*+", false, 0}};
  for (const auto &r : rows) {
    int32_t v = 1234;
    EXPECT_EQ(ParseIntExpr(r.text, v), r.ok) << r.text.toStdString();
    EXPECT_EQ(v, r.ok ? r.value : 1234) << r.text.toStdString();
  }
  int32_t v = 0;
  EXPECT_THROW(ParseIntExpr("999999999*999999999", v), EIntOverflow);
}

// Nothing but a unit may stand behind a number ("1,5x", "1e9", "1,5" are no lengths).
TEST(UtilText, ParseDimension) {
  struct Row {
    QString text;
    bool ok;
    int32_t microns;
    // A bare whole number is read as mils, 20 giving 20 × 25.4 = 508 µm with letter I, while 0.5
    // is read as millimetres; results round to whole microns, so 2*3 mils gives 152 from 152.4.
    char letter;
  } rows[] = {
      {"1.5MM", true, 1500, 'M'},  {"20", true, 508, 'I'},       {"2*3", true, 152, 'I'},
      {"1+0.5", true, 1500, 'M'},  {"10MM/4", true, 2500, 'M'},  {"-5MM", true, -5000, 'M'},
      {"0.1IN", true, 2540, 'I'},  {"0.1\"", true, 2540, 'I'},   {"1.2MIL", true, 30, 'I'},
      {"20 mil", true, 508, 'I'},  {"10", true, 254, 'I'},       {"0.5", true, 500, 'M'},
      {"1mm-0.5", true, 500, 'M'}, {" .25 mm ", true, 250, 'M'}, {"MM", false, 0, 0},
      {"1/0", false, 0, 0},        {"1/0.0", false, 0, 0},       {"5-", false, 0, 0},
      {"", false, 0, 0},           {"1.2.3", false, 0, 0},       {"99999999IN", false, 0, 0},
      {"1,5x", false, 0, 0},       {"1e9", false, 0, 0},         {"1,5", false, 0, 0},
      {"1mm-0.5x", false, 0, 0},   {"2 MILS", true, 51, 'I'},    {"1.5 inch", true, 38100, 'I'},
  };
  for (const auto &r : rows) {
    int32_t um = -1;
    QChar letter = 'x';
    EXPECT_EQ(ParseDimension(r.text, um, letter), r.ok) << r.text.toStdString();
    // On failure both outputs keep their starting -1 and x.
    EXPECT_EQ(um, r.ok ? r.microns : -1) << r.text.toStdString();
    EXPECT_EQ(letter, r.ok ? QChar(r.letter) : QChar('x')) << r.text.toStdString();
  }
}
