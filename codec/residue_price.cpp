#include "codec/residue_price.h"

#include <algorithm>
#include <cmath>

namespace zovik {

namespace {

// log2(m) for m in [1, 2], by a cubic through (1, 0) and (2, 1) that is
// within 0.01 of it; frexp and the four operations give the same result on
// every platform.
double log2_of_mantissa(double m) {
  const double t = m - 1;
  return t * (1.4425 + t * (-0.6755 + t * 0.2330));
}

double exact_log2(double x) {
  int exponent = 0;
  const double mantissa = std::frexp(x, &exponent);  // in [0.5, 1)
  return static_cast<double>(exponent - 1) + log2_of_mantissa(2 * mantissa);
}

}  // namespace

double look_ahead_weight(double lambda) {
  if (!(lambda > 4)) return 1;
  return std::clamp(1 + exact_log2(lambda / 4) / 2, 1.0, 2.0);
}

bool is_pause(const std::uint8_t* samples, int n) {
  // n * sum(s^2) - sum(s)^2 is n^2 times the variance, exactly in integers.
  std::int64_t sum = 0;
  std::int64_t squares = 0;
  for (int k = 0; k < n; ++k) {
    sum += samples[k];
    squares += std::int64_t{samples[k]} * samples[k];
  }
  const std::int64_t spread = std::int64_t{n} * squares - sum * sum;
  return 2 * spread < std::int64_t{n} * n;
}

}  // namespace zovik
