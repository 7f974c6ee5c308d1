#pragma once
// The IPC-7351B land-pattern equations at one density level, as the
// reference the generated land patterns are checked against (the equations
// and tolerances are described in IPCReferenceTest.cpp).

#include <cmath>

namespace PackTest {

struct TDim {
  double Min, Max;
};

struct TLand {
  double Z, G, X;
  double Y() const { return (Z - G) / 2; }
  double C() const { return (Z + G) / 2; }
};

inline TLand IPC7351B(TDim L, TDim T, TDim W, double JT, double JH, double JS) {
  const double F = 0.05, P = 0.025;
  auto rss = [&](double tol) { return std::sqrt(tol * tol + F * F + P * P); };
  const double CL = L.Max - L.Min, CT = T.Max - T.Min, CW = W.Max - W.Min;
  const double Smax = L.Max - 2 * T.Min, Smin = L.Min - 2 * T.Max;
  const double CSrms = std::sqrt(CL * CL + 2 * CT * CT);
  const double SmaxRms = Smax - ((Smax - Smin) - CSrms) / 2;
  const double Z = L.Min + 2 * JT + rss(CL);
  const double G = SmaxRms - 2 * JH - rss(CSrms);
  const double X = W.Min + 2 * JS + rss(CW);
  auto up = [](double v) { return std::ceil(v * 100 - 1e-9) / 100; };
  auto down = [](double v) { return std::floor(v * 100 + 1e-9) / 100; };
  return {up(Z), down(G), up(X)};
}

} // namespace PackTest
