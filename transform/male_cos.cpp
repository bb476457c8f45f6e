#include "transform/male_cos.h"

#include <cstdint>

namespace zovik {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double step = pi / 512;

// Partial sums of the Taylor series, accurate to a few units of the last
// place for |x| <= pi / 4, the widest angle they are asked for.
constexpr int series_terms = 12;

constexpr double cos_series(double x) {
  double term = 1, sum = 1;
  for (int n = 1; n <= series_terms; ++n) {
    term *= -x * x / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

constexpr double sin_series(double x) {
  double term = x, sum = x;
  for (int n = 1; n <= series_terms; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// cos(u pi / 512) for 0 <= u <= 1024, folded by exact symmetries onto the
// first eighth of the period. The folding makes the entries that are exactly
// 1, 0 or -1 exact (u = 0, 256, 512, 768, 1024), as the truncation needs: a
// cosine of 1 computed as 0.9999999999999999 would truncate to 1023.
constexpr double cos_of_step(int u) {
  if (u > 512) u = 1024 - u;  // cos(2 pi - x) = cos x
  double sign = 1;
  if (u > 256) {  // cos(pi - x) = -cos x
    u = 512 - u;
    sign = -1;
  }
  // cos(pi / 2 - x) = sin x
  return sign * (u > 128 ? sin_series((256 - u) * step) : cos_series(u * step));
}

constexpr bool is_exact_entry(int u) { return u % 256 == 0; }

// Every other entry, times 1024, lies at least this far from a whole number
// (the nearest comes within 0.0028), so any evaluation of its cosine
// accurate to better than this, such as the library's double-precision
// cos, truncates it to the same raw value.
constexpr double truncation_margin = 1e-6;

constexpr bool clear_of_truncation_edges() {
  for (int u = 0; u <= 1024; ++u) {
    if (is_exact_entry(u)) continue;
    const double scaled = cos_of_step(u) * 1024;
    const double below = scaled - static_cast<double>(static_cast<std::int64_t>(scaled));
    const double fraction = below < 0 ? -below : below;
    if (fraction < truncation_margin || 1 - fraction < truncation_margin) return false;
  }
  return true;
}

static_assert(clear_of_truncation_edges());

constexpr male_cos_table build_male_cos() {
  male_cos_table table{};
  for (int u = 0; u <= 1024; ++u) table[static_cast<std::size_t>(u)] = fixed(cos_of_step(u));
  for (std::size_t u = 1025; u < male_cos_size; ++u) table[u] = fixed(0);
  return table;
}

}  // namespace

constinit const male_cos_table male_cos = build_male_cos();

}  // namespace zovik
