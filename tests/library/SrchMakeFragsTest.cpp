/*
 * Checks that SrchMakeFrags cuts text into word fragments and marks a fragment numeric, with its
 * value in FValueLow, when the word reads as a component value. Such a value is a number with an
 * optional multiplier letter, which may stand in for the decimal point as in 4K7 giving 4700, and
 * an optional unit.
 */
#include "SrchEngUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(SrchMakeFrags, ComponentValuesAreNumbersWithMultipliersAndUnits) {
  struct TCase {
    const char *Word;
    bool Numeric;
    double Value;
  };
  const TCase cases[] = {
      {"10K", true, 1e4},     {"4K7", true, 4700},    {"4R7", true, 4.7},     {"10R", true, 10},
      {"0.1UF", true, 1e-7},  {"4.7uF", true, 4.7e-6}, {"22pF", true, 2.2e-11}, {"100NF", true, 1e-7},
      {"1M", true, 1e6},      {"1m", true, 1e-3},     {"2MEG", true, 2e6},    {"2meg2", true, 2.2e6},
      {"3G", true, 3e9},      {"1k5", true, 1500},    {"47", true, 47},       {"600OHM", true, 600},
      {"NPN", false, 0},      {"X7R", false, 0},      {"1.5K7", false, 0},    {"10K5X7", false, 0},
      {"4.", false, 0},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Word);
    std::vector<TFragRec> frags;
    SrchMakeFrags(QString::fromUtf8(c.Word), frags);
    ASSERT_FALSE(frags.empty());
    EXPECT_EQ(frags[0].FNumeric, c.Numeric);
    // The tolerance scales with the expected value, so for non-numeric words (expected 0)
    // FValueLow must be exactly 0.
    EXPECT_NEAR(frags[0].FValueLow, c.Value, c.Value * 1e-12);
  }
  // A micro sign counts, and words are cut at blanks and punctuation.
  std::vector<TFragRec> frags;
  SrchMakeFrags(QString::fromUtf8("CAP 4.7µF/16V, X5R"), frags);
  ASSERT_EQ(frags.size(), 4u);
  EXPECT_EQ(frags[0].FStr, "CAP");
  EXPECT_FALSE(frags[0].FNumeric);
  EXPECT_EQ(frags[1].FStr, QString::fromUtf8("4.7µF"));
  EXPECT_DOUBLE_EQ(frags[1].FValueLow, 4.7e-6);
  EXPECT_DOUBLE_EQ(frags[2].FValueLow, 16);
  // The vector is reused here: an empty text must leave it empty rather than holding the earlier
  // four fragments.
  SrchMakeFrags(QString(), frags);
  EXPECT_TRUE(frags.empty());
}

} // namespace
