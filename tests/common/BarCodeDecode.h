#pragma once
// Reads an interleaved 2-of-5 bar code back from its bars (left edge and
// width of each dark bar), as a scanner would: narrow and wide elements,
// start and stop patterns, then digit pairs from bars and spaces.

#include <QString>
#include <cmath>
#include <utility>
#include <vector>

namespace TestSupport {

// "" when the bars are not a valid code.
inline QString DecodeInterleaved2of5(const std::vector<std::pair<double, double>> &bars) {
  if (bars.size() < 4)
    return {};
  double narrow = bars[0].second;
  for (const auto &b : bars)
    narrow = std::min(narrow, b.second);
  std::vector<int> wide; // element widths: bar, space, bar, ...
  for (size_t i = 0; i < bars.size(); ++i) {
    wide.push_back(bars[i].second > 2 * narrow ? 1 : 0);
    if (i + 1 < bars.size()) {
      const double gap = bars[i + 1].first - bars[i].first - bars[i].second;
      if (gap < narrow * 0.5)
        return {};
      wide.push_back(gap > 2 * narrow ? 1 : 0);
    }
  }
  // Start: 4 narrow; stop: wide bar, narrow space, narrow bar.
  if (wide.size() < 7 || wide[0] || wide[1] || wide[2] || wide[3])
    return {};
  const size_t n = wide.size();
  if (!(wide[n - 3] == 1 && wide[n - 2] == 0 && wide[n - 1] == 0))
    return {};
  const std::vector<int> body(wide.begin() + 4, wide.end() - 3);
  if (body.size() % 10 != 0)
    return {};
  static const int weights[5] = {1, 2, 4, 7, 0};
  auto digit = [](const int *e, int step) -> int {
    int sum = 0, count = 0;
    for (int k = 0; k < 5; ++k)
      if (e[k * step]) {
        sum += weights[k];
        ++count;
      }
    if (count != 2)
      return -1;
    return sum == 11 ? 0 : (sum > 9 ? -1 : sum);
  };
  QString out;
  for (size_t i = 0; i < body.size(); i += 10) {
    const int a = digit(&body[i], 2), b = digit(&body[i + 1], 2);
    if (a < 0 || b < 0)
      return {};
    out += QChar(u'0' + a);
    out += QChar(u'0' + b);
  }
  return out;
}

} // namespace TestSupport
