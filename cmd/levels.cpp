/*
 * Keeps two running peaks, one of the encoder's bytes and one of the finer levels before
 * reduction. The byte peak decides whether a signal is quiet; the level peak then gives the gain
 * quoted in the warning. Both only grow, so once loud, a meter stays loud.
 */
#include "cmd/levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zovik::command {

namespace {

constexpr double word_full_scale = 32767.0;
constexpr double byte_half_range = 128.0;
constexpr double quiet_dbfs = -24.0;
constexpr std::uint8_t byte_midpoint = 128;

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

// A peak above full scale gives a factor below 1: 65534 yields about 0.5.
double normalizing_factor(double level_peak) { return level_peak > 0 ? word_full_scale / level_peak : 1.0; }

void level_meter::take_samples(const std::vector<std::uint8_t>& samples) {
  // The lowest and the highest sample give the peak on either side; kept in
  // bytes, the two running extremes vectorise, where |s - 128| per sample
  // held the encoder's input thread for a quarter of its time.
  std::uint8_t lowest = byte_midpoint, highest = byte_midpoint;
  for (const std::uint8_t sample : samples) {
    lowest = std::min(lowest, sample);
    highest = std::max(highest, sample);
  }
  // Both extremes start at the midpoint, so neither unsigned difference can wrap and an empty
  // block changes nothing. Bytes 120 to 131 give max(8, 3) = 8.
  sample_peak_ = std::max({sample_peak_, unsigned{byte_midpoint} - lowest, highest - unsigned{byte_midpoint}});
}

void level_meter::take_levels(const float* levels, std::size_t count) {
  // The running peak must stay the first argument: std::max then keeps it when a level is NaN.
  for (std::size_t i = 0; i < count; ++i)
    level_peak_ = std::max(level_peak_, std::fabs(static_cast<double>(levels[i])));
}

double level_meter::peak_dbfs() const {
  if (sample_peak_ == 0) return -std::numeric_limits<double>::infinity();
  return decibels(sample_peak_ / byte_half_range);
}

// True before any samples arrive, since minus infinity is below the threshold.
bool level_meter::wants_levels() const { return peak_dbfs() < quiet_dbfs; }

std::optional<std::string> level_meter::quiet_warning() const {
  if (level_peak_ == 0 || !wants_levels()) return std::nullopt;
  const std::string gain = one_decimal(decibels(normalizing_factor(level_peak_)));
  if (sample_peak_ == 0)
    return "quiet: the 8-bit signal is silence, every sample below one step; --normalize would raise it by " + gain +
           " dB";
  return "quiet: the 8-bit signal peaks at " + one_decimal(peak_dbfs()) +
         " dBFS, below -24 dBFS; --normalize would raise it by " + gain + " dB";
}

}  // namespace zovik::command
