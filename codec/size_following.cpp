#include "codec/size_following.h"

#include <algorithm>

#include "codec/codec_status.h"

namespace zovik {

namespace {

// The historical rate assumed before the historical encoder has coded a
// block, in bits per sample, and for how many samples it counts.
constexpr double assumed_rate = 1.0;
constexpr double assumed_samples = 16;

// How lambda follows the size: proportionally to the logarithm of the
// ratio of the bits so far to the target so far, and through its sum over
// the blocks, so that the ratio settles at 1 without lambda swinging.
constexpr double size_gain = 4.0;
constexpr double drift_gain = 0.05;
// Bits counted on both sides of that ratio, so that the first blocks of a
// stream do not throw lambda about.
constexpr double settling_bits = 4000;
constexpr double smallest_log_lambda = -4.0;  // lambda about 0.02
constexpr double largest_log_lambda = 6.0;    // lambda about 400

}  // namespace

void size_target::feed(const std::uint8_t* samples, std::size_t count) {
  const std::size_t n = coder_.window_size();
  while (count > 0) {
    const std::size_t taken = std::min(count, n - held_);
    std::copy_n(samples, taken, block_.data() + held_);
    held_ += taken;
    samples += taken;
    count -= taken;
    if (held_ == n) code_held();
  }
}

void size_target::finish() {
  if (held_ > 0) code_held();
}

void size_target::code_held() {
  no_progress quiet;
  coder_.encode(block_.data(), held_, writer_, quiet);
  samples_ += held_;
  held_ = 0;
}

double size_target::target_bits(std::uint64_t samples) const {
  const double rate = (static_cast<double>(writer_.bit_count()) + assumed_rate * assumed_samples) /
                      (static_cast<double>(samples_) + assumed_samples);
  return rate * static_cast<double>(samples);
}

void lambda_steering::steer(std::uint64_t bits, double target_bits) {
  const double excess = std::log((static_cast<double>(bits) + settling_bits) / (target_bits + settling_bits));
  drift_ += drift_gain * excess;
  log_lambda_ = clamped(std::log(starting_lambda) + size_gain * excess + drift_);
}

double lambda_steering::clamped(double log_lambda) {
  return std::clamp(log_lambda, smallest_log_lambda, largest_log_lambda);
}

}  // namespace zovik
