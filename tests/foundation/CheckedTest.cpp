/*
 * Tests the checked numeric helpers: rounding to int32 and the add, subtract, multiply and divide
 * operations that throw ERangeError or EIntOverflow instead of wrapping.
 */
#include "Checked.h"

#include <gtest/gtest.h>

TEST(Checked, RoundToIntBias) {
  // Halves round away from zero, and 2.499995 also rounds to 3 while 2.4999 rounds to 2, so a
  // small bias below .5 rounds up.
  struct Row { double in; int32_t out; } rows[] = {
      {2.499995, 3}, {-2.499995, -3}, {2.4999, 2}, {2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.0, 0},
      {2147483647.0, 2147483647}, {-2147483648.0, -2147483648LL}};
  for (const auto &r : rows)
    EXPECT_EQ(RoundToInt(r.in), r.out) << r.in;
}

TEST(Checked, RangeAndOverflowThrow) {
  EXPECT_THROW(RoundToInt(2147483647.6), ERangeError);
  EXPECT_THROW(RoundToInt(std::nan("")), ERangeError);
  EXPECT_THROW(CheckedToInt(int64_t(1) << 31), ERangeError);
  EXPECT_THROW(CheckedAdd(2147483647, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(-2147483647 - 1, 1), EIntOverflow);
  EXPECT_THROW(CheckedMul(65536, 65536), EIntOverflow);
  EXPECT_THROW(CheckedDiv(1, 0), EIntOverflow);
  // Division truncates toward zero: -7 / 2 gives -3.
  EXPECT_EQ(CheckedDiv(-7, 2), -3);
}
