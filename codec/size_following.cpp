#include "codec/size_following.h"

#include <algorithm>

#include "codec/codec_status.h"
#include "codec/exact_logarithm.h"

namespace zovik {

namespace {

// The historical rate assumed before the historical encoder has coded a
// block, in bits per sample, and for how many samples it counts.
constexpr double assumed_rate = 1.0;
constexpr double assumed_samples = 16;

// How lambda follows the size. The bits ahead of (or behind) the target
// are to be made good over the next `horizon` samples: lambda moves by the
// logarithm of the rate that needs, over the size slope; a slow sum of
// that logarithm finds the lambda the material needs, so that the excess
// settles at nothing without lambda swinging.
constexpr double full_horizon = 12000;
// Toward a known end the stretch shortens with what is left, down to this.
constexpr double shortest_horizon = 2048;
constexpr double size_gain = 3.0;
constexpr double drift_gain = 0.03;  // per 256 samples
// The excess is read no further than halving or doubling the rate.
constexpr double widest_excess = 1.0;

}  // namespace

void size_target::feed(const std::uint8_t* samples, std::size_t count, std::size_t following) {
  if (fixed_rate()) {
    samples_ += count;
    return;
  }
  const std::size_t n = coder_.window_size();
  while (count > 0) {
    const std::size_t taken = std::min(count, n - held_);
    std::copy_n(samples, taken, block_.data() + held_);
    held_ += taken;
    samples += taken;
    count -= taken;
    if (held_ == n) code_held(samples, count + following);
  }
}

void size_target::finish() {
  if (held_ > 0) code_held();
}

// A block transformed alone takes nearly as long as a batch of them, so
// the whole blocks known to follow are transformed with it; each block is
// still quantised and counted only once it is full, as the stream that
// follows the target must see the bits of the blocks before its own and
// no more.
void size_target::code_held(const std::uint8_t* upcoming, std::size_t available) {
  const std::size_t n = coder_.window_size();
  if (ahead_used_ == ahead_ && held_ == n) {
    const std::size_t more = std::min(available / n, ahead_blocks - 1);
    std::copy_n(block_.data(), n, batch_samples_.data());
    if (more > 0) std::copy_n(upcoming, more * n, batch_samples_.data() + n);
    ahead_ = coder_.transform_samples(batch_samples_.data(), (more + 1) * n, batch_signal_.data(),
                                      batch_coefficients_.data());
    ahead_used_ = 0;
  }
  if (ahead_used_ < ahead_ && held_ == n) {
    std::int16_t values[max_window_size];
    coder_.quantise_blocks(batch_coefficients_.data() + ahead_used_ * n, 1, values);
    coder_.code_rows(values, 1, writer_);
    ++ahead_used_;
  } else {
    no_progress quiet;
    coder_.encode(block_.data(), held_, writer_, quiet);
  }
  samples_ += held_;
  held_ = 0;
}

std::uint64_t size_target::bits() const {
  if (fixed_rate()) return static_cast<std::uint64_t>(fixed_rate_ * static_cast<double>(samples_));
  return writer_.bit_count();
}

double size_target::target_bits(std::uint64_t samples) const {
  if (fixed_rate()) return fixed_rate_ * static_cast<double>(samples);
  const double rate = (static_cast<double>(writer_.bit_count()) + assumed_rate * assumed_samples) /
                      (static_cast<double>(samples_) + assumed_samples);
  return rate * static_cast<double>(samples);
}

double size_target::horizon(std::uint64_t samples) const {
  if (expected_ == 0) return full_horizon;
  const double left = samples < expected_ ? static_cast<double>(expected_ - samples) : 0.0;
  return std::clamp(left, shortest_horizon, full_horizon);
}

double lambda_steering::lambda() const { return steered() ? exact_exp2(log2_) : fixed_; }

void lambda_steering::steer(std::uint64_t bits, double target_bits, std::uint64_t samples,
                            std::size_t block_samples, double horizon) {
  const double ahead = samples == 0 ? 0 : target_bits / static_cast<double>(samples) * horizon;
  if (!(ahead > 0)) return;
  const double excess_bits = static_cast<double>(bits) - target_bits;
  const double excess =
      std::clamp(exact_log2((ahead + excess_bits) / ahead), -widest_excess, widest_excess);
  const double unheld = start_ + size_gain * excess + drift_;
  // The sum holds still while lambda sits at a bound it is pushed against.
  const bool pushed_out = (unheld > largest_log2_lambda && excess > 0) || (unheld < smallest_log2_lambda && excess < 0);
  if (!pushed_out) drift_ += drift_gain * excess * static_cast<double>(block_samples) / 256;
  log2_ = clamped(start_ + size_gain * excess + drift_);
}

double lambda_steering::believable_slope(double measured, double usual) {
  if (!(measured < 0)) return usual;
  return std::clamp(measured, -1.0, -0.05);
}

double lambda_steering::clamped(double log2_lambda) {
  return std::clamp(log2_lambda, smallest_log2_lambda, largest_log2_lambda);
}

}  // namespace zovik
