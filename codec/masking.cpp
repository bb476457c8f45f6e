#include "codec/masking.h"

#include <cmath>

namespace zovik {

namespace {

// The upper edges of Zwicker's critical bands, Hz; the last band takes the
// rest.
constexpr std::uint32_t band_edges[masking_model::band_count - 1] = {100,  200,  300,  400,  510,  630,  770,   920,
                                                                     1080, 1270, 1480, 1720, 2000, 2320, 2700,  3150,
                                                                     3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};

// Terhardt's threshold in quiet, 3.64 f^-0.8 - 6.5 exp(-0.6 (f - 3.3)^2) +
// 0.001 f^4 dB SPL (f in kHz), at each band's centre, as the mean square of
// 8-bit samples when a full-scale sine (mean square 128^2 / 2) is 92 dB.
constexpr double quiet_thresholds[masking_model::band_count] = {
    5.14e-2, 2.36e-4, 6.52e-5, 3.57e-5, 2.50e-5, 1.89e-5, 1.54e-5, 1.30e-5, 1.12e-5, 9.81e-6, 8.46e-6, 7.07e-6, 5.66e-6,
    4.16e-6, 2.81e-6, 1.93e-6, 1.65e-6, 2.37e-6, 5.03e-6, 7.95e-6, 1.07e-5, 2.00e-5, 9.65e-5, 1.20e-2, 1.0e3};

// The spreading function's fall per band: 27 dB toward lower bands, 12 dB
// toward higher ones; and the threshold's distance below what reaches a
// band, 6 dB.
constexpr double fall_below = 1.995262314968879e-3;
constexpr double fall_above = 6.309573444801933e-2;
constexpr double masking_offset = 0.2511886431509580;

// Below this much energy per sample (a hundredth of a squared step) a
// block has no spectrum worth weighing by.
constexpr double faintest_block = 1e-2;
// The mean square of rounding to whole steps.
constexpr double rounding_noise = 1.0 / 12;

}  // namespace

masking_model::masking_model(std::uint16_t n, std::uint32_t sample_rate) : n_(n) {
  // Coefficient i stands for the frequency i * rate / 2n; its band is the
  // first whose upper edge lies above that, compared in integers.
  for (int i = 0; i < n; ++i) {
    const std::uint64_t twice_frequency_times_n = std::uint64_t{static_cast<std::uint32_t>(i)} * sample_rate;
    int band = 0;
    while (band < band_count - 1 && twice_frequency_times_n >= std::uint64_t{band_edges[band]} * 2 * n) ++band;
    band_of_[i] = static_cast<std::uint8_t>(band);
    ++count_[band];
  }
  for (int b = 0; b < band_count; ++b) quiet_[b] = quiet_thresholds[b];
  for (int masker = 0; masker < band_count; ++masker) {
    double factor = masking_offset;
    for (int b = masker; b < band_count; ++b, factor *= fall_above) spread_[masker][b] = factor;
    factor = masking_offset * fall_below;
    for (int b = masker - 1; b >= 0; --b, factor *= fall_below) spread_[masker][b] = factor;
  }
}

void masking_model::weigh(const float* coefficients, const float* energy, float* weights) const {
  const int n = n_;
  std::array<double, band_count> band_energy{};
  double total = 0;
  for (int i = 0; i < n; ++i) {
    const double e = double{energy[i]} * coefficients[i] * coefficients[i];
    band_energy[band_of_[i]] += e;
    total += e;
  }
  if (total < faintest_block * n) {
    for (int i = 0; i < n; ++i) weights[i] = 1;
    return;
  }
  // Energies per sample, as the thresholds in quiet are.
  std::array<double, band_count> threshold{};
  for (int masker = 0; masker < band_count; ++masker) {
    const double e = band_energy[masker] / n;
    if (e == 0) continue;
    for (int b = 0; b < band_count; ++b) threshold[b] += e * spread_[masker][b];
  }
  // The input's own rounding to 8 bits, a twelfth of a squared step per
  // sample spread evenly over the coefficients, is as far as any error
  // matters.
  std::array<float, band_count> weight{};
  for (int b = 0; b < band_count; ++b) {
    const double floor = rounding_noise * count_[b] / n;
    weight[b] = static_cast<float>(1 / std::sqrt(std::fmax(std::fmax(threshold[b], quiet_[b]), floor)));
  }
  for (int i = 1; i < n; ++i) weights[i] = weight[band_of_[i]];
  weights[0] = 1;
}

}  // namespace zovik
