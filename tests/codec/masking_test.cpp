// The masking threshold that weighs the tuned encoder's errors: which band
// each coefficient falls in, and how a block's spectrum sets the weights,
// checked against the slopes and floors the model states.
#include "codec/masking.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace zovik {
namespace {

// Coefficient i of n stands for i * rate / 2n Hz; a band's upper edge
// belongs to the band above it.
TEST(MaskingBands, FollowTheCriticalBandEdges) {
  const struct {
    std::uint16_t n;
    std::uint32_t rate;
    int coefficient;
    int band;
  } cases[] = {
      {256, 8000, 6, 0},     // 93.75 Hz, below 100
      {256, 8000, 7, 1},     // 109.4 Hz
      {200, 8000, 4, 0},     // 80 Hz
      {200, 8000, 5, 1},     // exactly 100 Hz
      {256, 8000, 64, 8},    // 1000 Hz: 920..1080
      {256, 8000, 255, 17},  // 3984 Hz: 3700..4400
      {256, 44100, 255, 24}, // 21964 Hz: above 15500
      {1, 8000, 0, 0},
  };
  for (const auto& c : cases) {
    const masking_model model(c.n, c.rate);
    EXPECT_EQ(model.band_of(c.coefficient), c.band) << c.n << " " << c.rate << " " << c.coefficient;
  }
}

class MaskingWeights : public ::testing::Test {
 protected:
  static constexpr std::uint16_t n = 256;
  static constexpr int masker = 64;  // 1 kHz at 8000 Hz, band 8

  MaskingWeights() : model_(n, 8000) {
    energy_.fill(128);  // about what a step of a coefficient of 256 puts into the samples
  }

  std::array<float, n> weights_for(float amplitude) {
    std::array<float, n> coefficients{};
    coefficients[masker] = amplitude;
    std::array<float, n> weights{};
    model_.weigh(coefficients.data(), energy_.data(), weights.data());
    return weights;
  }
  // The weight of the first coefficient of band b.
  float in_band(const std::array<float, n>& weights, int b) const {
    for (int i = 1; i < n; ++i)
      if (model_.band_of(i) == b) return weights[i];
    return 0;
  }
  int coefficients_in(int b) const {
    int count = 0;
    for (int i = 0; i < n; ++i) count += model_.band_of(i) == b;
    return count;
  }

  masking_model model_;
  std::array<float, n> energy_{};
};

TEST_F(MaskingWeights, ABlockWithNoSpectrumWeighsEveryErrorAlike) {
  for (const float amplitude : {0.0f, 0.1f}) {  // 0.1: 128 * 0.01 / 256, below a hundredth of a step per sample
    const auto weights = weights_for(amplitude);
    for (int i = 0; i < n; ++i) EXPECT_EQ(weights[i], 1.0f) << amplitude << " " << i;
  }
}

// A masker 100 steps strong: 128 * 100^2 / 256 = 5000 squared steps per
// sample, far above every floor within two bands of it. The threshold
// falls 12 dB a band above it and 27 dB a band below, so the weights (its
// inverse square roots) rise 6 dB and 13.5 dB; all within a band are alike.
TEST_F(MaskingWeights, RiseAwayFromTheMaskerByHalfTheSpreadingSlopes) {
  const auto weights = weights_for(100);
  const float at_masker = in_band(weights, 8);
  EXPECT_NEAR(at_masker, 1 / std::sqrt(5000 * 0.2511886), 1e-5);  // 6 dB below the masker's energy
  EXPECT_NEAR(in_band(weights, 9) / at_masker, std::pow(10.0, 0.6), 1e-3);
  EXPECT_NEAR(in_band(weights, 10) / at_masker, std::pow(10.0, 1.2), 1e-2);
  EXPECT_NEAR(in_band(weights, 7) / at_masker, std::pow(10.0, 1.35), 1e-2);
  for (int i = 1; i < n; ++i) EXPECT_EQ(weights[i], in_band(weights, model_.band_of(i))) << i;
  EXPECT_EQ(weights[0], 1.0f);
}

// Far from the masker the threshold is the band's share of the input's own
// rounding noise, a twelfth of a squared step per sample spread over the
// coefficients (the threshold in quiet is far below it at these bands).
TEST_F(MaskingWeights, FarFromTheMaskerTheFloorIsTheInputsOwnRounding) {
  const auto weights = weights_for(100);
  for (const int b : {3, 14, 16}) {
    const double floor = coefficients_in(b) / 12.0 / n;
    EXPECT_NEAR(in_band(weights, b), 1 / std::sqrt(floor), 1e-3) << b;
  }
}

// One scale for every block: twice the amplitude, four times the
// threshold where the masker sets it, half the weight.
TEST_F(MaskingWeights, ALouderBlockWeighsItsMaskedErrorsLess) {
  const auto soft = weights_for(100);
  const auto loud = weights_for(200);
  for (const int b : {7, 8, 9}) EXPECT_NEAR(in_band(loud, b) / in_band(soft, b), 0.5, 1e-4) << b;
  EXPECT_EQ(in_band(loud, 16), in_band(soft, 16));
}

}  // namespace
}  // namespace zovik
