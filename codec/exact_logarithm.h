// Base-2 logarithm and power for the tuned encoder's steering, computed
// with the four basic operations and exact scalings only, so that they give
// the same double on every processor, compiler and C library (std::log and
// std::exp may differ in their last bit between libm versions, and a
// trade-off that differs in one bit can choose another token). Accurate to a
// few units in the last place, which is all the steering needs.
#pragma once

#include <algorithm>
#include <cmath>

namespace zovik {

inline constexpr double ln_2 = 0.6931471805599453;

// log2(x) for x > 0 (anything else gives the smallest value the steering
// meets, -1024).
inline double exact_log2(double x) {
  if (!(x > 0) || !std::isfinite(x)) return x > 0 ? 1024.0 : -1024.0;
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // exact: x = m * 2^exponent, m in [0.5, 1)
  if (m < 0.7071067811865476) {
    m *= 2;
    --exponent;
  }
  // ln m = 2 atanh(t) with t = (m - 1) / (m + 1), |t| < 0.172: the series
  // t + t^3/3 + t^5/5 + ... reaches double precision in 11 terms.
  const double t = (m - 1) / (m + 1);
  const double t2 = t * t;
  double series = 0;
  for (int k = 21; k >= 1; k -= 2) series = series * t2 + 1.0 / k;
  return static_cast<double>(exponent) + 2 * t * series / ln_2;
}

// 2^y, with y held within -1000..1000.
inline double exact_exp2(double y) {
  y = std::clamp(y, -1000.0, 1000.0);
  const double whole = std::floor(y);
  const double r = (y - whole) * ln_2;  // in [0, ln 2)
  // e^r by its Taylor series: 18 terms for r below ln 2.
  double sum = 1;
  for (int k = 18; k >= 1; --k) sum = 1 + sum * r / k;
  return std::ldexp(sum, static_cast<int>(whole));
}

}  // namespace zovik
