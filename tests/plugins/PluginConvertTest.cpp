#include "FenwoldConvert.h"
#include "MarluneConvert.h"
#include "OstrelConvert.h"

#include <QString>
#include <gtest/gtest.h>

using UtilDll::Text;
using UtilDll::TConvert;

namespace {
Text T(const char *s) { return QString::fromUtf8(s).toStdU16String(); }
std::string S(const Text &t) { return QString::fromStdU16String(t).toStdString(); }

// Lays fields into fixed columns starting at the given 1-based positions.
Text Columns(std::initializer_list<std::pair<int, const char *>> fields) {
  std::string line;
  for (const auto &[pos, text] : fields) {
    line.resize(pos - 1, ' ');
    line += text;
  }
  return T(line.c_str());
}

struct Row {
  Text line;
  bool accepted;
  const char *out;
};

template <typename F> void CheckRows(F convert, const std::vector<Row> &rows) {
  for (const Row &r : rows) {
    Text out, error;
    const TConvert result = convert(r.line, out, error);
    EXPECT_EQ(result == TConvert::Accept, r.accepted) << S(r.line);
    if (r.accepted) {
      EXPECT_EQ(S(out), r.out) << S(r.line);
    }
  }
}
} // namespace

TEST(Fenwold, ConvertsFixedColumns) {
  CheckRows(Fenwold::Convert,
            {
                {Columns({{1, "R12"}, {12, "10K"}, {29, "0805_R12"}}), true,
                 "R12  \"10K\"  \"\"  0805  \"\"  10K 0805_R12"},
                {Columns({{1, "r3"}, {12, "1uF"}, {29, "c0603"}}), true,
                 "R3  \"1uF\"  \"\"  C0603  \"\"  1uF C0603"},
                // The suffix is all there is, or not at the end: kept.
                {Columns({{1, "R12"}, {12, "10K"}, {29, "_R12"}}), true,
                 "R12  \"10K\"  \"\"  _R12  \"\"  10K _R12"},
                {Columns({{1, "R12"}, {12, "10K"}, {29, "0805_R12_R12"}}), true,
                 "R12  \"10K\"  \"\"  0805_R12_R12  \"\"  10K 0805_R12_R12"},
                // Empty value and empty package still give quoted fields.
                {Columns({{1, "C1"}}), true, "C1  \"\"  \"\"  \"\"  \"\"   "},
                // A quote in the value is doubled so the host reads it whole.
                {Columns({{1, "J1"}, {12, "2\" HDR"}, {29, "HDR2"}}), true,
                 "J1  \"2\"\" HDR\"  \"\"  HDR2  \"\"  2\" HDR HDR2"},
                {Columns({{1, "12"}, {12, "10K"}}), false, ""},
                {Columns({{1, "U1.2"}, {12, "X"}}), false, ""},
                {Text(), false, ""},
            });
}

// A line of a comma-separated list is no fixed-column line, wherever its
// commas stand: it goes on whole, quoted, as its designator, for the import
// to refuse and log.
TEST(Fenwold, PassesCommaSeparatedLinesOnWholeForTheImportToRefuse) {
  const char *rows[] = {
      "\"C1\",\"100uF\"",
      "1,2,\"C1, C2\",0.1uF,Device:C_Small",
      "Item,Qty,Reference(s),Value",
      // A part number of eleven characters fills the designator columns.
      "2450AT18D01,1,ANT1,Johanson,2.45GHz chip antenna",
      "OPA356ADBVR,2,U1 U2,Texas Instruments,Op amp",
      // A header with a blank in its first name, commas only further on.
      "Manufacturer Part Number,Quantity,Designators,Description",
      // Commas in the value columns and after them.
      "RC0603FR-0710KL,Yageo,R1,Resistor thick film 10k 0603, 1%, 0.1W",
  };
  for (const char *line : rows) {
    Text out, warning;
    EXPECT_FALSE(Fenwold::InLayout(T(line))) << line;
    ASSERT_EQ(Fenwold::Convert(T(line), out, warning), TConvert::Accept) << line;
    Text rest = out;
    EXPECT_EQ(S(UtilDll::NextField(rest)), line) << line;
    EXPECT_TRUE(warning.empty()) << line;
  }
  // A value holding a comma is still a fixed-column line.
  const Text value = Columns({{1, "C4"}, {12, "0.1uF,50V"}, {29, "C0603"}});
  EXPECT_TRUE(Fenwold::InLayout(value));
  Text out, warning;
  ASSERT_EQ(Fenwold::Convert(value, out, warning), TConvert::Accept);
  EXPECT_EQ(S(out), "C4  \"0.1uF,50V\"  \"\"  C0603  \"\"  0.1uF,50V C0603");
}

// A comma-separated header marks the file: every line of it is refused,
// also the ones that would pass the column test on their own.
TEST(Fenwold, CommaSeparatedHeaderMarksTheFile) {
  const struct {
    const char *line;
    bool header;
  } rows[] = {
      {"Item,Qty,Reference(s),Value,LibPart,Footprint", true},
      {"\"Comment\",\"Designator\",\"Footprint\",\"LCSC Part #\"", true},
      {"Manufacturer Part Number,Quantity,Designators", true},
      {"1,2,\"C1, C2\",0.1uF", false},
      {"R1,10K,0805", false},
      {"R12        10K              0805_R12", false},
      {"Refs", false},
      {"\"Refs\",\"Value\"", false}, // two names: its lines are refused one by one
  };
  for (const auto &r : rows)
    EXPECT_EQ(Fenwold::IsCommaHeader(T(r.line)), r.header) << r.line;
  Text out, warning;
  EXPECT_EQ(Fenwold::ConvertInCommaFile(T("Total parts: 12"), out, warning), TConvert::Accept);
  EXPECT_EQ(S(out.substr(0, 17)), "\"Total parts: 12\"");
  // A lone word would pass as a designator there: left out.
  EXPECT_EQ(Fenwold::ConvertInCommaFile(T("R12"), out, warning), TConvert::Refuse);
  EXPECT_EQ(Fenwold::ConvertInCommaFile(T("   "), out, warning), TConvert::Refuse);
}

// The package columns end at 59; a longer decal is cut there and said.
TEST(Fenwold, SaysWhereADecalIsCut) {
  const Text line = Columns({{1, "D3"}, {12, "WS2812B"}, {29, "LED_WS2812B_PLCC4_5.0x5.0mm_P3.2mm"}});
  Text out, warning;
  ASSERT_EQ(Fenwold::Convert(line, out, warning), TConvert::Accept);
  EXPECT_EQ(S(out), "D3  \"WS2812B\"  \"\"  LED_WS2812B_PLCC4_5.0X5.0MM_P3.  \"\"  "
                    "WS2812B LED_WS2812B_PLCC4_5.0X5.0MM_P3.");
  EXPECT_EQ(S(warning), "D3: decal LED_WS2812B_PLCC4_5.0x5.0mm_P3.2mm cut to 31 characters: "
                        "LED_WS2812B_PLCC4_5.0X5.0MM_P3.");
  // Exactly 31 characters: nothing to say.
  warning.clear();
  ASSERT_EQ(Fenwold::Convert(Columns({{1, "D4"}, {29, std::string(31, 'X').c_str()}}), out,
                             warning),
            TConvert::Accept);
  EXPECT_TRUE(warning.empty());
}

TEST(Marlune, ConvertsApertureTable) {
  CheckRows(Marlune::Convert,
            {
                {Columns({{1, "D10"}, {12, "ELLIPSE"}, {21, "10 10"}}), true, "D10  RND  254  254"},
                {Columns({{1, "D10"}, {12, "ellipse"}, {21, "10 20"}}), true, "D10  OVAL  254  508"},
                {Columns({{1, "D11"}, {12, "SQ RECT"}, {21, "60 20"}}), true, "D11  RECT  1524  508"},
                {Columns({{1, "D12"}, {12, "RD RECT"}, {21, "20 60"}}), true, "D12  OVAL  508  1524"},
                {Columns({{1, "D13"}, {12, "CIRCLE"}, {21, "10 10"}}), false, ""},
                {Columns({{1, "D14"}, {12, "ELLIPSE"}, {21, "0.060 0.060"}}), false, ""},
                {Columns({{1, "D"}, {12, "ELLIPSE"}, {21, "10 10"}}), false, ""},
                {Columns({{12, "ELLIPSE"}, {21, "10 10"}}), false, ""},
            });
  // A word that looks numeric but is not a number fails the read.
  Text out, error;
  EXPECT_EQ(Marlune::Convert(Columns({{1, "D15"}, {12, "ELLIPSE"}, {21, "1-2 1-2"}}), out, error),
            TConvert::Fail);
  EXPECT_FALSE(error.empty());
}

TEST(Ostrel, ConvertsWords) {
  CheckRows(Ostrel::Convert,
            {
                {T("ABC"), true, "ABC  \"\"  \"\"  \"\"  \"\"  \"\""},
                {T("HLV-100-001 sot23 sot23_d TR|NPN|A1 OLD-1 NPN transistor  "), true,
                 "HLV-100-001  SOT23  SOT23_D  TR|NPN|A1  OLD-1  NPN transistor  "},
                {T("P1 \"\" DEC"), true, "P1  \"\"  DEC  \"\"  \"\"  \"\""},
                {T("   "), false, ""},
            });
}

TEST(UtilDll, NextWordAndIsDigitStr) {
  Text line = T(std::string(70, 'W').append("  next").c_str());
  EXPECT_EQ(UtilDll::NextWord(line).size(), 60u);
  EXPECT_EQ(S(line), "next");
  struct D { const char *in; bool ok; } digits[] = {
      {"12", true}, {"-5", true}, {"1-2", true}, {"0.060", false}, {"-", false}, {"", false}};
  for (const auto &d : digits)
    EXPECT_EQ(UtilDll::IsDigitStr(T(d.in)), d.ok) << d.in;
}

TEST(UtilDll, ReadsWindowsAnsiWhenNotUtf8) {
  EXPECT_EQ(S(UtilDll::DecodeFileBytes("\xb5" "F \x80")), "\xc2\xb5" "F \xe2\x82\xac");
  EXPECT_EQ(S(UtilDll::DecodeFileBytes("\xc2\xb5" "F")), "\xc2\xb5" "F");
}
