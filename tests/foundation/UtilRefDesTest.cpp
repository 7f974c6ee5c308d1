/*
 * Checks the reference-designator and part-code helpers: prefix and number extraction, sorting and
 * range expansion of designator lists, part-number format matching, sort-code normalising and
 * splitting, row-letter naming, and the 12-digit bar code built from weighted characters. Each
 * table row pairs an input with its expected result, and the input is streamed into the failure
 * message so a mismatch names its row.
 */
#include "UtilRefDes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

TEST(UtilRefDes, RefDesPrefix) {
  struct Row {
    // Prefixes come back upper-cased; a leading digit, $ or _ gives "!", and a space, dot or
    // accented letter after the prefix gives an empty prefix.
    QString in, out;
  } rows[] = {{"R12", "R"}, {"r12", "R"}, {"TP-3", "TP"},  {"1R2", "!"}, {"$R1", "!"},
              {"_R1", "!"}, {"12", ""},   {"R 12", ""},    {"U1.2", ""}, {"", ""},
              {"5", ""},    {"R", "R"},   {"SW\\1", "SW"}, {"Q+", "Q"},  {"R\u00C91", ""}};
  for (const auto &r : rows)
    EXPECT_EQ(RefDesPrefix(r.in), r.out) << r.in.toStdString();
}

TEST(UtilRefDes, RefDesSequenceAndNumber) {
  struct Row {
    QString in;
    // Rows with no usable sequence expect 9999999; the number is 0 when text follows the digits or
    // when they overflow int32, as R2147483648 shows beside R2147483647.
    int32_t sequence, number;
  } rows[] = {
      {"R12", 12, 12},
      {"R12A", 12, 0},
      {"U7B3", 7, 0},
      {"R", 9999999, 0},
      {"R12345678", 9999999, 12345678},
      {"r12", 9999999, 0},
      {"R0012", 12, 12},
      {"R1234567", 1234567, 1234567},
      {"R-12", 9999999, 12},
      {"", 9999999, 0},
      {"R99999999999", 9999999, 0},
      {"R2147483647", 9999999, 2147483647},
      {"R2147483648", 9999999, 0},
      {"TP_4", 9999999, 4},
      {"R 1", 9999999, 0},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(RefDesSequence(r.in), r.sequence) << r.in.toStdString();
    EXPECT_EQ(RefDesNumber(r.in), r.number) << r.in.toStdString();
  }
}

TEST(UtilRefDes, SortRefDesList) {
  struct Row {
    // Only whitespace separates entries, output is joined by single spaces, commas stay inside an
    // entry, and 1R2, with no usable prefix, comes first.
    QString in, out;
  } rows[] = {
      {"R10 C2 R9 C10 U1", "C2 C10 R9 R10 U1"},
      {"", ""},
      {"R2 R1", "R1 R2"},
      {"R2,R1", "R2,R1"},
      {"  C2   1R2  ", "1R2 C2"},
      {"R2 R01 R1", "R01 R1 R2"}, // equal keys keep their order
      {"R1 r1", "R1 r1"},         // r1 is unusable and sorts by its text
      {"U1 R5A R2", "R2 R5A U1"}, // R5A sorts by its whole text
      {"TP2 T1 TP1", "T1 TP1 TP2"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(SortRefDesList(r.in), r.out) << r.in.toStdString();
}

TEST(UtilRefDes, ExpandRefDesRanges) {
  struct Row {
    QString in, out;
  } rows[] = {
      {"R1-R5", "R1 R2 R3 R4 R5"},
      {"R1-5", "R1 R2 R3 R4 R5"},
      {"C3-C3", ""},
      {"R5-R2", ""},
      {"R1-C5", ""},
      {"R1, R3-5", "R1 R3 R4 R5"},
      {"1-5", ""},
      {"R1 2 3", "R1 R2 R3"},
      {"C1,R2,3", "C1 R2 R3"},
      {"R1 10-12", "R1 R10 R11 R12"},
      {"12 13", "12 13"},
      {"ABCDEF1 2", ""}, // prefix too long, and carried to the bare number
      {"R1-R", ""},
      {"R0-R3", "R0 R1 R2 R3"},
      {"R1-C5 6", "R6"}, // a dropped range still sets the prefix
      {"R1-R3 U2", "R1 R2 R3 U2"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(ExpandRefDesRanges(r.in), r.out) << r.in.toStdString();

  // R1-R9999 gives 9999 names, while R0-R9999, one name more, yields an empty string.
  EXPECT_EQ(ExpandRefDesRanges("R1-R9999").split(' ').size(), 9999);
  EXPECT_EQ(ExpandRefDesRanges("R1-R9999").section(' ', -1), "R9999");
  EXPECT_EQ(ExpandRefDesRanges("R0-R9999"), "");
}

TEST(UtilRefDes, MatchPartNumberFormat) {
  // Letters match either case and blanks around the part number are ignored; a 3 here accepts
  // exactly three digits, as the 12 and 1234 rows fail.
  const QString format = "HLV- 3 - 3";
  struct Row {
    QString pn, format;
    bool ok;
  } rows[] = {
      {"HLV-123-456", format, true},
      {"hlv-123-456", format, true},
      {" HLV-123-456 ", format, true},
      {"HLV-12-456", format, false},
      {"HLV-1234-456", format, false},
      {"HLV-123-456X", format, false},
      {"HLV-123", format, false},
      {"", format, false},
      {"NEW", "", false},
      {"new", "", false},
      {"NEW1", "", true},
      {"", "", false},
      {"1234567890", "10", false},
      {"123456789", "9", true},
      {"AB12", "ab 2", true},
      {"AB12", "AB 2 X", false},
  };
  for (const auto &r : rows)
    EXPECT_EQ(MatchPartNumberFormat(r.pn, r.format), r.ok)
        << r.pn.toStdString() << " / " << r.format.toStdString();
}

TEST(UtilRefDes, FixSortCodeSeparators) {
  struct Row {
    // Two underscores become the | separators and a | inside the value becomes -, while a single
    // underscore or a code already using | is left alone.
    QString in, out;
  } rows[] = {{"RES_10K_A1", "RES|10K|A1"}, {"RES_1|2_A1", "RES|1-2|A1"},
              {"RES|10K|A1", "RES|10K|A1"}, {"A_B", "A_B"},
              {"A_B_C|D|E", "A_B_C|D|E"},   {"", ""}};
  for (const auto &r : rows)
    EXPECT_EQ(FixSortCodeSeparators(r.in), r.out) << r.in.toStdString();
}

TEST(UtilRefDes, SplitSortCode) {
  struct Row {
    QString in;
    bool ok;
    QString type, value, cell;
  } rows[] = {
      {"RES|10K|a1", true, "RES", "10K", "A1"},
      {" cap | 10uF | b2 ", true, "CAP", "10uF", "B2"},
      {"RES||A1", false, "RES", "", ""},
      {"RES|10K|A", false, "RES", "10K", ""},
      {"RES|10K|1A", false, "RES", "10K", ""},
      {"A|B|C|D", false, "", "", ""},
      {"|B|C1", false, "", "", ""},
      {"A||", false, "", "", ""},
      {"RES\t|10K|A1", true, "RES", "10K", "A1"},
      {QString("R\u00C9S|10K|A1"), true, "R S", "10K", "A1"},
      {"", false, "", "", ""},
  };
  for (const auto &r : rows) {
    // Outputs start as x so each row shows what is written on failure: a bad cell still fills type
    // and value, and a wrong field count clears all three.
    QString type = "x", value = "x", cell = "x";
    EXPECT_EQ(SplitSortCode(r.in, type, value, cell), r.ok) << r.in.toStdString();
    EXPECT_EQ(type, r.type) << r.in.toStdString();
    EXPECT_EQ(value, r.value) << r.in.toStdString();
    EXPECT_EQ(cell, r.cell) << r.in.toStdString();
  }
}

TEST(UtilRefDes, RowLetters) {
  struct Row {
    int index;
    // Row letters skip I, O, Q, S and X, so A to Y cover 1 to 20; two letters run from 21 (AA) to
    // 400 (WY), 401 restarts at AA, and 8800 is the last named index.
    QString name;
  } rows[] = {{1, "A"},    {8, "H"},      {9, "J"},   {14, "P"},  {15, "R"},
              {20, "Y"},   {21, "AA"},    {40, "AY"}, {41, "BA"}, {400, "WY"},
              {401, "AA"}, {8800, "ZWY"}, {0, ""},    {-5, ""},   {8801, ""}};
  for (const auto &r : rows)
    EXPECT_EQ(RowLetters(r.index), r.name) << r.index;
  // RowLetter alone reaches Z at 21 and gives a null character beyond it.
  EXPECT_EQ(RowLetter(21), QChar('Z'));
  EXPECT_TRUE(RowLetter(22).isNull());
}

TEST(UtilRefDes, RowLetterIndexInvertsRowLetter) {
  for (int i = 1; i <= 21; ++i)
    EXPECT_EQ(RowLetterIndex(RowLetter(i)), i);
  // N and P are adjacent indices because O is skipped.
  EXPECT_EQ(RowLetterIndex('N'), 13);
  EXPECT_EQ(RowLetterIndex('P'), 14);
  EXPECT_EQ(RowLetters(RowLetterIndex('N') + 1), "P"); // the cell after N8 is P1
  for (char c : {'I', 'O', 'Q', 'S', 'X', 'a', '1', ' '})
    EXPECT_EQ(RowLetterIndex(c), -1) << c;
}

TEST(UtilRefDes, CharWeightAndValuePrefixes) {
  EXPECT_EQ(CharWeight('0'), 707);
  EXPECT_EQ(CharWeight('9'), 1616);
  EXPECT_EQ(CharWeight('A'), 31);
  EXPECT_EQ(CharWeight('Z'), 806);
  EXPECT_EQ(CharWeight('a'), 0);
  EXPECT_EQ(CharWeight('-'), 0);

  struct Row {
    // Short prefixes ending in = are stripped, but a four-letter one is kept, and a prefix with
    // nothing after it stays.
    QString in, out;
  } rows[] = {{"R=10K", "10K"}, {"AB=CD=XYZ", "XYZ"}, {"ABC=D=XYZ", "D=XYZ"},
              {"ABC=X", "X"},   {"ABCD=X", "ABCD=X"}, {"R=", "R="},
              {"R==", "="},     {"10K", "10K"},       {"", ""}};
  for (const auto &r : rows)
    EXPECT_EQ(StripValuePrefixes(r.in), r.out) << r.in.toStdString();
}

TEST(UtilRefDes, MakeBarCode) {
  // 31 << 28 is 8321499136; adding 257 and padding to 12 digits gives 008321499393.
  EXPECT_EQ(MakeBarCode("A", "R1", ""), "008321499393");
  EXPECT_EQ(MakeBarCode("A", "R1", ""),
            QString::number((31LL << 28) + 257).rightJustified(12, '0'));

  // part sum, description sum, first number, count
  const auto code = [](int64_t p, int64_t d, int64_t n, int64_t c) {
    return QString::number((p << 28) + (d << 18) + (n << 8) + c).rightJustified(12, '0');
  };
  // Part text is trimmed and upper-cased before weighting, so " a " sums to 31 like A.
  EXPECT_EQ(MakeBarCode(" a ", "R1 R2", "V=b"), code(31, 62, 1, 2));
  EXPECT_EQ(MakeBarCode("unassigned", "C600", ""), code(0, 0, 512 + 88, 1));
  EXPECT_EQ(MakeBarCode("--", "", ""), code(1, 0, 0, 0)); // a zero part sum becomes 1
  // Part sums wrap at 1024: two 9s weigh 3232, and 3232 - 3072 = 160.
  EXPECT_EQ(MakeBarCode("99", "R1", ""), code((1616 * 2) % 1024, 0, 1, 1));

  QStringList many;
  for (int i = 1; i <= 200; ++i)
    many << QString("R%1").arg(i);
  EXPECT_EQ(MakeBarCode("A", many.join(' '), ""), code(31, 0, 1, 192 + 200 % 64));

  const QString largest = MakeBarCode(
      "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", "R1023", "ZZZZ");
  // Even the heaviest part text still yields exactly 12 digits.
  EXPECT_EQ(largest.size(), 12);
}
