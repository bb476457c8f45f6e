// The cosine the format's tables are made with, evaluated by the program
// itself so that no C library's cos can move a table entry.
//
// The result is the correctly rounded double: the true cosine of the double
// argument, rounded once to nearest. The argument is reduced by pi/2 with
// pi/2 held to 160 bits, exactly in its leading part, and the reduced
// angle's cosine or sine is summed as a Taylor series in double-double
// precision (about 100 bits) before the one rounding. Any evaluation that
// rounds correctly gives the same double, so the tables come out alike
// wherever they are made.
//
// Everything here is constexpr: the fast transforms' table is made while
// compiling, the direct transforms' at run time through cosine.h. A file
// that includes this header must be built without floating-point
// contraction, as transform/ is (double_double.h says why); code outside
// transform/ uses cosine.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "transform/double_double.h"
#include "transform/fixed.h"

namespace zovik::cosine_evaluation {

namespace dd = double_double;

// The largest |x| taken. The reduction's multiples of pi/2 stay below 2^21,
// so that each of them times a part of pi/2 is an exact double. The tables
// ask for at most about 256 pi.
inline constexpr double largest_angle = 1048576.0;  // 2^20

// pi/2 = part1 + part2 + part3 + part4 to 160 bits. Parts 1 to 3 have at
// most 32 significant bits each, so q * part is exact for q < 2^21.
inline constexpr double pi_half_part1 = 0x1.921fb544p+0;
inline constexpr double pi_half_part2 = 0x1.0b4611a6p-34;
inline constexpr double pi_half_part3 = 0x1.3198a2ep-69;
inline constexpr double pi_half_part4 = 0x1.b839a252049c1p-104;
inline constexpr double two_over_pi = 0x1.45f306dc9c883p-1;

struct reduced_angle {
  int quadrant;            // q modulo 4
  double q;                // the multiple of pi/2 taken off
  double exact_remainder;  // x - q * part1, exact
};

// x = q pi/2 + r with |r| at most pi/4 and a hair (q is the nearest
// multiple as the rounded product x * 2/pi sees it). x - q * part1 is
// exact: both are multiples of x's last place (q * part1 of 2^-31, finer
// than x's for x < 2^21) and the difference is below 1.
constexpr reduced_angle reduce(double x) {
  const auto q = static_cast<std::int64_t>(x * two_over_pi + 0.5);
  const auto q_double = static_cast<double>(q);
  return {static_cast<int>(q % 4), q_double, x - q_double * pi_half_part1};
}

// r to about 106 bits: the rest of q pi/2 taken off in double-double.
constexpr dd::number accurate_remainder(const reduced_angle& angle) {
  dd::number r = dd::two_sum(angle.exact_remainder, -angle.q * pi_half_part2);
  r = dd::add(r, -angle.q * pi_half_part3);
  return dd::add(r, -angle.q * pi_half_part4);
}

// Taylor coefficients (-1)^n / (first + 2n)! in double-double: the cosine's
// for first = 0, the sine's for first = 1. Sixteen terms leave the series
// below 2^-110 of its value for |r| <= pi/4.
inline constexpr std::size_t series_terms = 16;

constexpr std::array<dd::number, series_terms> series_coefficients(int first) {
  std::array<dd::number, series_terms> coefficients{};
  dd::number term{1, 0};
  for (int m = 2; m <= first; ++m) term = dd::divide(term, m);
  for (std::size_t n = 0; n < series_terms; ++n) {
    coefficients[n] = n % 2 == 0 ? term : dd::negate(term);
    const double next = static_cast<double>(first + 2 * static_cast<int>(n));
    term = dd::divide(term, (next + 1) * (next + 2));
  }
  return coefficients;
}

inline constexpr std::array<dd::number, series_terms> cos_series = series_coefficients(0);
inline constexpr std::array<dd::number, series_terms> sin_series = series_coefficients(1);

// The sum of coefficients[n] z^n, by Horner's rule.
constexpr dd::number sum_series(const std::array<dd::number, series_terms>& coefficients, dd::number z) {
  dd::number sum = coefficients[series_terms - 1];
  for (std::size_t n = series_terms - 1; n-- > 0;) sum = dd::add(dd::multiply(sum, z), coefficients[n]);
  return sum;
}

// cos(q pi/2 + r) = cos r, -sin r, -cos r, sin r for q = 0, 1, 2, 3 mod 4.
constexpr dd::number cos_of_quadrant(int quadrant, dd::number r) {
  const dd::number z = dd::multiply(r, r);
  const dd::number value = quadrant % 2 == 0 ? sum_series(cos_series, z) : dd::multiply(r, sum_series(sin_series, z));
  return quadrant == 1 || quadrant == 2 ? dd::negate(value) : value;
}

// cos x correctly rounded, for |x| <= largest_angle; NaN for any other x.
constexpr double correctly_rounded_cos(double x) {
  const double a = x < 0 ? -x : x;
  if (!(a <= largest_angle)) return std::numeric_limits<double>::quiet_NaN();
  const reduced_angle angle = reduce(a);
  const dd::number value = cos_of_quadrant(angle.quadrant, accurate_remainder(angle));
  // hi is value rounded to nearest: the double-double is normalised.
  return value.hi;
}

// A quick estimate of cos x in plain doubles, for |x| <= largest_angle,
// within 2^-50 of the true cosine: the reduction as above but in doubles
// (off by at most 2^-53), Horner sums with rounding errors of a few units
// of 2^-53. Ten terms leave the series below 2^-60.
inline constexpr int quick_terms = 10;
inline constexpr double quick_error = 0x1p-40;  // the bound, with a factor of 1024 to spare

constexpr double quick_series(const std::array<dd::number, series_terms>& coefficients, double z) {
  double sum = coefficients[quick_terms - 1].hi;
  for (int n = quick_terms - 1; n-- > 0;) sum = sum * z + coefficients[static_cast<std::size_t>(n)].hi;
  return sum;
}

constexpr double quick_cos(double x) {
  const double a = x < 0 ? -x : x;
  const reduced_angle angle = reduce(a);
  const double r = (angle.exact_remainder - angle.q * pi_half_part2) - angle.q * pi_half_part3;
  const double z = r * r;
  const double value = angle.quadrant % 2 == 0 ? quick_series(cos_series, z) : r * quick_series(sin_series, z);
  return angle.quadrant == 1 || angle.quadrant == 2 ? -value : value;
}

// The quick estimate of cos x when it rounds to the same float as
// correctly_rounded_cos(x): when the doubles just below and above every
// value the true cosine can take round to the same float. Rounding is
// monotonic, so the correctly rounded double between them, and the
// estimate, round to that float too. Only angles whose cosine lies within
// 2^-40 of halfway between two floats are not settled.
constexpr std::optional<double> settled_cos_for_float(double x) {
  if (!(x <= largest_angle && x >= -largest_angle)) return std::nullopt;
  const double estimate = quick_cos(x);
  if (static_cast<float>(estimate - quick_error) != static_cast<float>(estimate + quick_error)) return std::nullopt;
  return estimate;
}

// Whether every value within `error` of `value` truncates toward zero to
// the same whole number: truncation changes only at whole numbers other
// than zero, so all of -1 to 1 (the zeros of a table) truncates alike.
constexpr bool truncates_alike(double value, double error) {
  if ((value < 0 ? -value : value) + error < 1) return true;
  const double below = value - static_cast<double>(static_cast<std::int64_t>(value));
  const double fraction = below < 0 ? -below : below;
  return fraction > error && 1 - fraction > error;
}

// fixed(correctly_rounded_cos(y)), the same for every y within
// `angle_error` of x, when the quick estimate settles it: when the
// estimate, the true cosines of those angles (cos moves by no more than its
// angle) and their roundings (half an ulp) all lie between the same two
// multiples of 1/1024. Most angles of a table are so; those near a multiple
// (the exact halves, zeros and ones) are not.
constexpr std::optional<fixed> settled_truncated_cos(double x, double angle_error) {
  if (!(x <= largest_angle && x >= -largest_angle)) return std::nullopt;
  const double estimate = quick_cos(x);
  const double error = quick_error + angle_error + 0x1p-53;
  if (!truncates_alike(estimate * 1024, error * 1024)) return std::nullopt;
  return fixed(estimate);
}

// fixed(correctly_rounded_cos(x)), for |x| <= largest_angle: the accurate
// evaluation only where the quick one does not settle it.
constexpr fixed truncated_cos(double x) {
  const std::optional<fixed> settled = settled_truncated_cos(x, 0);
  return settled ? *settled : fixed(correctly_rounded_cos(x));
}

// settled_cos_for_float(x), or the accurate cosine where it is not settled.
constexpr double cos_for_float(double x) {
  const std::optional<double> settled = settled_cos_for_float(x);
  return settled ? *settled : correctly_rounded_cos(x);
}

}  // namespace zovik::cosine_evaluation
