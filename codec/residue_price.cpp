#include "codec/residue_price.h"

#include <algorithm>

#include "codec/exact_logarithm.h"

namespace zovik {

double look_ahead_weight(double lambda) {
  if (!(lambda > 0)) return least_look_ahead_weight;
  return std::clamp(1 + exact_log2(lambda / 4) / 2, least_look_ahead_weight, 2.0);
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
