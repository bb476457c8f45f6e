// The price of a residue beyond the next block, and what counts as a pause.
#include "codec/residue_price.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zovik {
namespace {

// 1 + log2(lambda / 4) / 2 held to 0.6..2: exact at the powers of two,
// where the logarithm is exact (0.5 at lambda 2 is held up to 0.6), and
// close to it between them.
TEST(LookAheadWeight, GrowsWithTheLogarithmOfLambdaFromSixTenthsToTwo) {
  const struct {
    double lambda;
    double weight;
  } cases[] = {{0, 0.6}, {1, 0.6}, {2, 0.6}, {4, 1}, {8, 1.5}, {16, 2}, {32, 2}, {1000, 2}};
  for (const auto& c : cases) EXPECT_EQ(look_ahead_weight(c.lambda), c.weight) << c.lambda;
  for (const double lambda : {2.5, 3.0, 5.0, 6.0, 7.3, 11.0, 13.5}) {
    EXPECT_NEAR(look_ahead_weight(lambda), 1 + std::log2(lambda / 4) / 2, 0.005) << lambda;
  }
  double previous = 0.6;
  for (double lambda = 0.25; lambda <= 16; lambda += 0.25) {
    EXPECT_GE(look_ahead_weight(lambda), previous) << lambda;
    previous = look_ahead_weight(lambda);
  }
}

// Variance below half a step squared: n^2 times it is n * sum(s^2) - sum(s)^2.
TEST(IsPause, HeldValuesAndTheFaintestWobbleButNotOneStepOfSwing) {
  const auto alternating = [](int n, std::uint8_t a, std::uint8_t b) {
    std::vector<std::uint8_t> samples;
    for (int k = 0; k < n; ++k) samples.push_back(k % 2 ? b : a);
    return samples;
  };
  EXPECT_TRUE(is_pause(std::vector<std::uint8_t>(256, 128).data(), 256));
  EXPECT_TRUE(is_pause(std::vector<std::uint8_t>(100, 7).data(), 100));
  EXPECT_TRUE(is_pause(alternating(256, 128, 129).data(), 256));   // variance 0.25
  EXPECT_FALSE(is_pause(alternating(256, 128, 130).data(), 256));  // variance 1
  // One sample off by 8 in 256: variance 64 * 255 / 256^2, just below 0.25.
  std::vector<std::uint8_t> click(256, 128);
  click[17] = 136;
  EXPECT_TRUE(is_pause(click.data(), 256));
  click[18] = 120;  // and one of -8: mean 128, variance 128 / 256, not below half
  EXPECT_FALSE(is_pause(click.data(), 256));
  EXPECT_TRUE(is_pause(std::vector<std::uint8_t>(1, 255).data(), 1));
}

}  // namespace
}  // namespace zovik
