#include "FenwoldConvert.h"
#include "MarluneConvert.h"
#include "OstrelConvert.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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
                // An empty value or an empty package still gives a quoted field.
                {Columns({{1, "C1"}, {29, "C0603"}}), true, "C1  \"\"  \"\"  C0603  \"\"   C0603"},
                {Columns({{1, "C1"}, {12, "1uF"}}), true, "C1  \"1uF\"  \"\"  \"\"  \"\"  1uF "},
                // A quote in the value is doubled so the host reads it whole.
                {Columns({{1, "J1"}, {12, "2\" HDR"}, {29, "HDR2"}}), true,
                 "J1  \"2\"\" HDR\"  \"\"  HDR2  \"\"  2\" HDR HDR2"},
                {Columns({{1, "12"}, {12, "10K"}}), false, ""},
                {Columns({{1, "U1.2"}, {12, "X"}}), false, ""},
                {Text(), false, ""},
            });
}

// Each line is judged on its own: one not in the fixed columns (a line of a
// comma-separated list wherever its commas stand, a title, a footer, fields
// moved by tabs) or without a designator is refused with its reason; an
// empty line is refused without one.
TEST(Fenwold, RefusesEveryLineNotInTheLayoutWithItsReason) {
  const std::string notInLayout = "Not in the Fixed-Column Layout";
  const std::string noRefDes = "No Reference Designator in Columns 1-11";
  const std::string runsOn = "Designator Runs into the Value Column, " + notInLayout;
  const struct {
    const char *line;
    std::string reason;
  } rows[] = {
      {"\"C1\",\"100uF\"", notInLayout},
      {"1,2,\"C1, C2\",0.1uF,Device:C_Small", notInLayout},
      {"Item,Qty,Reference(s),Value", notInLayout},
      // A part number of eleven characters fills the designator columns.
      {"2450AT18D01,1,ANT1,Johanson,2.45GHz chip antenna", notInLayout},
      {"OPA356ADBVR,2,U1 U2,Texas Instruments,Op amp", notInLayout},
      {"Manufacturer Part Number,Quantity,Designators,Description", notInLayout},
      // Commas in the value columns and after them.
      {"RC0603FR-0710KL,Yageo,R1,Resistor thick film 10k 0603, 1%, 0.1W", notInLayout},
      {"RC0603FR-0710KL,1,R12", notInLayout},
      {"PARTS LIST, MAIN BOARD, TOP SIDE", notInLayout},
      {"END OF LIST, CHECKED, APPROVED", notInLayout},
      // Tabs as the reader hands them on: blanks.
      {"R1 10K 0805", notInLayout},
      {"---------------------------------", notInLayout},
      {"----------", noRefDes + " (No Number)"},
      // Text running from the designator's columns into the value's: a
      // longer designator would be read as another part's, a Gerber flash
      // as a part.
      {"R1234567890100nF            0603", runsOn},
      {"R12345678901 10K            R0603", runsOn},
      {"R1234567890123456789 10K    R0603", runsOn},
      {"X106814000Y-69487000D03*", notInLayout},
      {"G01X1234567Y-7654321D01*", notInLayout},
      {"12         10K", noRefDes + " (a Bare Number)"},
      // A net name of a netlist is no designator: it begins with a digit.
      {"317GND              VIA         D  0150PA00X+012345Y+023456X0300Y0000R000S0",
       noRefDes + " (Begins with a Digit)"},
      // A designator alone, or a one-word footer, names no part.
      {"R4", "Designator Only, No Value or Package"},
      {"REV2       ", "Designator Only, No Value or Package"},
      {"", ""},
      {"      ", ""},
  };
  for (const auto &r : rows) {
    Text out, reason;
    EXPECT_EQ(Fenwold::Convert(T(r.line), out, reason), TConvert::Refuse) << r.line;
    EXPECT_EQ(S(reason), r.reason) << r.line;
  }
  // A value holding a comma is still a fixed-column line.
  const Text value = Columns({{1, "C4"}, {12, "0.1uF,50V"}, {29, "C0603"}});
  EXPECT_TRUE(Fenwold::InLayout(value));
  Text out, warning;
  ASSERT_EQ(Fenwold::Convert(value, out, warning), TConvert::Accept);
  EXPECT_EQ(S(out), "C4  \"0.1uF,50V\"  \"\"  C0603  \"\"  0.1uF,50V C0603");
  // A tab ahead of the last field moves the columns; one after it does not.
  EXPECT_EQ(S(Fenwold::RawLineRefusal(T("RESISTOR12\t10K\t0805"))),
            "Tab-Separated, " + notInLayout);
  EXPECT_EQ(S(Fenwold::RawLineRefusal(T("R12        10K              0805\t\r"))), "");
}

// Every designator the program's designator rules hold is read: the prefix
// and a number, whatever follows the number (a gate's letter, a panel
// copy's "_9") and whatever the number (R0). What is no part is refused,
// saying which rule it fails.
TEST(Fenwold, ReadsEveryDesignatorTheProgramHolds) {
  for (const char *refDes : {"U1A", "C1_9", "R0", "_18", "R12", "TP-3", "$R1", "U7B3", "r2"}) {
    Text out, reason;
    EXPECT_EQ(Fenwold::Convert(Columns({{1, refDes}, {12, "1uF"}, {29, "C0603"}}), out, reason),
              TConvert::Accept)
        << refDes << ": " << S(reason);
  }
  const std::string none = "No Reference Designator in Columns 1-11";
  const struct {
    const char *refDes;
    std::string reason;
  } refused[] = {
      {"12", none + " (a Bare Number)"},
      {"317GND", none + " (Begins with a Digit)"},
      {"1R2", none + " (Begins with a Digit)"},
      {"----------", none + " (No Number)"},
      {"REFDES", none + " (No Number)"},
      {"U1.2", none + " (\".\" Not Allowed)"},
      {"R#1", none + " (\"#\" Not Allowed)"},
  };
  for (const auto &r : refused) {
    Text out, reason;
    EXPECT_EQ(Fenwold::Convert(Columns({{1, r.refDes}, {12, "1uF"}, {29, "C0603"}}), out, reason),
              TConvert::Refuse)
        << r.refDes;
    EXPECT_EQ(S(reason), r.reason) << r.refDes;
  }
}

// A refused line still names the part of its first field, and its report
// carries the designator for the host.
TEST(Fenwold, ARefusedLineNamesItsDesignator) {
  const struct {
    const char *line, *named;
  } rows[] = {
      {"R2\t10K\t0805", "R2"},          {"u1a 10K", "U1A"},
      {"\"C1_9\",\"100uF\"", "C1_9"}, {"R4", "R4"},
      // A first field refused for its designator still names it: the job
      // may hold such a part, which the list then does not leave out.
      {"1R         10K", "1R"},          {"R          10K", "R"},
      {"317GND     VIA", "317GND"},      {"PARTS LIST, MAIN BOARD", ""},
      {"----------", ""},
      {"U1.2       10K", ""},          {"X106814000Y-69487000D03*", ""},
      {"12,R1,10K", ""},               {"", ""},
  };
  for (const auto &r : rows)
    EXPECT_EQ(S(Fenwold::NamedDesignator(T(r.line))), r.named) << r.line;
  EXPECT_EQ(S(UtilDll::RefusedLineText(3, T("Tab-Separated"), T("R2\t10K"), T("R2"))),
            "Line 3 Refused (R2), Tab-Separated: R2 10K");
}

// The read loop reports a refused line with a reason by its number, and a
// marked UTF-16 or UTF-8 file is decoded or refused whole with the reason.
TEST(UtilDll, RefusedLinesByNumberAndMarkedTexts) {
  EXPECT_EQ(S(UtilDll::RefusedLineText(7, T("Not in the Fixed-Column Layout"), T("  A,B\t "))),
            "Line 7 Refused, Not in the Fixed-Column Layout: A,B");
  EXPECT_EQ(S(UtilDll::RefusedLineText(1, T("X"), Text(130, u'a'))),
            "Line 1 Refused, X: " + std::string(120, 'a') + "...");
  const struct {
    std::string bytes;
    bool read;
    const char *text; // or the reason
  } rows[] = {
      {std::string("\xFF\xFER\0" "1\0\xB5\0", 8), true, "R1\xC2\xB5"},
      {std::string("\xFE\xFF\0R\0" "1", 6), true, "R1"},
      {std::string("\xEF\xBB\xBFR1 \xC2\xB5"), true, "R1 \xC2\xB5"},
      {std::string("R1 \xB5"), true, "R1 \xC2\xB5"},
      {std::string("\xFF\xFER\0" "1", 5), false, "UTF-16 Text Cut Short (an Odd Number of Bytes)"},
      {std::string("\xFF\xFE\x00\xD8R\0", 6), false, "Broken UTF-16 Text (a Lone Surrogate)"},
      {std::string("\xFF\xFE\0\0R\0\0\0", 8), false, "UTF-32 Text is Not Read"},
      {std::string("\xEF\xBB\xBFR1 \xB5"), false, "Marked as UTF-8 but is No UTF-8 Text"},
      {std::string("R\0" "1\0", 4), false,
       "Holds Bytes of Zero: No Text, or UTF-16 without its Byte-Order Mark"},
  };
  for (const auto &r : rows) {
    Text text, reason;
    EXPECT_EQ(UtilDll::DecodeTextFile(r.bytes, text, reason), r.read) << r.text;
    EXPECT_EQ(S(r.read ? text : reason), r.text);
  }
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

// A decal holding a blank or a comma ends there as a field: the cut is said.
TEST(Fenwold, SaysWhereADecalEndsAtABlankOrComma) {
  const struct {
    const char *decal, *warning;
  } rows[] = {
      {"O 25,0-JO32-B-1V3-1-T1-LF", "J1: decal O 25,0-JO32-B-1V3-1-T1-LF cut at its blank or "
                                    "comma: O"},
      {"HDR 2X5", "J1: decal HDR 2X5 cut at its blank or comma: HDR"},
      {"HDR_2X5", ""},
  };
  for (const auto &r : rows) {
    Text out, warning;
    ASSERT_EQ(Fenwold::Convert(Columns({{1, "J1"}, {12, "CONN"}, {29, r.decal}}), out, warning),
              TConvert::Accept)
        << r.decal;
    EXPECT_EQ(S(warning), r.warning) << r.decal;
  }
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

// A file cut while it is read (as a read error mid-file leaves it) is no
// end of the input: the read stops with a failure and says why, so the host
// deletes nothing on the strength of the lines it got.
TEST(UtilDll, AFileCutWhileReadFailsTheRead) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray savedHome = qgetenv("TARNWICK_HOME");
  qputenv("TARNWICK_HOME", home.path().toUtf8());
  const std::string path = (home.path() + QStringLiteral("/parts.txt")).toStdString();
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 1; i <= 100000; ++i)
      out << "R" << i << " 10K\r\n";
  }
  UtilDll::TPluginReader reader(
      [](const Text &line, Text &out, Text &) {
        out = line;
        return TConvert::Accept;
      },
      Text());
  const Text file = QString::fromStdString(path).toStdU16String();
  reader.SetFile(file.c_str());
  const char16_t *line = reader.GetStr();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(S(line), "R1 10K");
  std::filesystem::resize_file(path, 200000); // well past what was buffered
  int lines = 1;
  while ((line = reader.GetStr()) && *line)
    ++lines;
  EXPECT_EQ(line, nullptr) << "read to a quiet end after " << lines << " lines";
  std::ifstream log(home.path().toStdString() + "/" TARNWICK_PLUGIN_ERROR_LOG);
  const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("the File was Not Read to Its End"), std::string::npos) << said;
  if (savedHome.isNull())
    qunsetenv("TARNWICK_HOME");
  else
    qputenv("TARNWICK_HOME", savedHome);
}
