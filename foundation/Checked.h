#pragma once
// Checked integer arithmetic and rounding.
//
// The program treats integer overflow as an error, never as wrap-around:
// every conversion from a real and every sum or product that the data can
// push out of range goes through these helpers, which throw.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

// Raised when a conversion leaves the 32-bit range ("range error").
class ERangeError : public std::range_error {
public:
  using std::range_error::range_error;
};

// Raised when integer arithmetic overflows ("integer overflow").
class EIntOverflow : public std::overflow_error {
public:
  using std::overflow_error::overflow_error;
};

// Nearest integer with the program's bias: add 0.50001 (subtract it for a
// negative value) and truncate toward zero. Out of range throws ERangeError.
inline int32_t RoundToInt(double value) {
  const double biased = value >= 0 ? value + 0.50001 : value - 0.50001;
  const double truncated = std::trunc(biased);
  if (!(truncated >= double(std::numeric_limits<int32_t>::min()) &&
        truncated <= double(std::numeric_limits<int32_t>::max())))
    throw ERangeError("Range check error");
  return static_cast<int32_t>(truncated);
}

// 64-bit value to 32 bits, throwing ERangeError when it does not fit.
inline int32_t CheckedToInt(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw ERangeError("Range check error");
  return static_cast<int32_t>(value);
}

inline int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r))
    throw EIntOverflow("Integer overflow");
  return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r))
    throw EIntOverflow("Integer overflow");
  return r;
}

inline int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r))
    throw EIntOverflow("Integer overflow");
  return r;
}

// Integer quotient truncated toward zero; division by zero and
// INT_MIN / -1 throw.
inline int32_t CheckedDiv(int32_t a, int32_t b) {
  if (b == 0)
    throw EIntOverflow("Division by zero");
  if (a == std::numeric_limits<int32_t>::min() && b == -1)
    throw EIntOverflow("Integer overflow");
  return a / b;
}
