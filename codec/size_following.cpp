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
constexpr double size_gain = 4.0;
constexpr double drift_gain = 0.0075;  // per 256 samples
// The excess is read no further than halving or doubling the rate.
constexpr double widest_excess = 1.0;
// Where the material changes (a fade, above all), the excess grows for
// long before the sum catches up, and once the stream spends only what
// every block must, what it overspent stays: lambda also moves at once
// by the log2 of the stream's recent rate over the target's, read within
// -1..1. Both rates, and the target's recent rate, are followed over
// about `recent_samples`.
constexpr double rate_gain = 4.0;
constexpr double recent_samples = 12000;
// The steerable bits are never taken as less than this share of the
// target's: a target below the stream's floor cannot be reached anyway.
constexpr double least_steerable_share = 0.125;

// The weight of a new block of `block` samples in a mean over the recent
// samples, after `seen` samples in all (the plain mean until there are
// that many).
double recent_weight(double block, double seen) { return std::max(block / recent_samples, block / seen); }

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
  const std::uint64_t before = writer_.bit_count();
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
  const double block_rate = static_cast<double>(writer_.bit_count() - before) / static_cast<double>(held_);
  recent_rate_ += recent_weight(static_cast<double>(held_), static_cast<double>(samples_)) * (block_rate - recent_rate_);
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

double size_target::steerable_bits(std::uint64_t samples, double floor_rate) const {
  if (samples == 0) return 0;
  double rate = target_bits(samples) / static_cast<double>(samples);
  if (!fixed_rate() && samples_ > 0) rate = std::min(rate, recent_rate_);
  return std::max(rate - floor_rate, least_steerable_share * rate) * horizon(samples);
}

double lambda_steering::lambda() const { return steered() ? exact_exp2(log2_) : fixed_; }

void lambda_steering::steer(std::uint64_t bits, double target_bits, std::uint64_t samples,
                            std::size_t block_samples, double steerable) {
  if (samples == 0) return;
  const double weight = recent_weight(static_cast<double>(block_samples), static_cast<double>(samples));
  recent_bits_ += weight * (static_cast<double>(bits - last_bits_) - recent_bits_);
  recent_target_bits_ += weight * (target_bits - last_target_bits_ - recent_target_bits_);
  last_bits_ = bits;
  last_target_bits_ = target_bits;
  if (!(steerable > 0)) return;
  const double excess_bits = static_cast<double>(bits) - target_bits;
  const double excess =
      std::clamp(exact_log2((steerable + excess_bits) / steerable), -widest_excess, widest_excess);
  // A bit added to both keeps the ratio finite while both are near nothing.
  const double rate_excess =
      std::clamp(exact_log2((recent_bits_ + 1) / (std::max(recent_target_bits_, 0.0) + 1)), -1.0, 1.0);
  const double unheld = start_ + size_gain * excess + rate_gain * rate_excess + drift_;
  // The sum holds still while lambda sits at a bound it is pushed against.
  const bool pushed_out = (unheld > largest_log2_lambda && excess > 0) || (unheld < smallest_log2_lambda && excess < 0);
  if (!pushed_out) drift_ += drift_gain * excess * static_cast<double>(block_samples) / 256;
  log2_ = clamped(start_ + size_gain * excess + rate_gain * rate_excess + drift_);
}

double lambda_steering::believable_slope(double measured, double usual) {
  if (!(measured < 0)) return usual;
  return std::clamp(measured, -1.0, -0.05);
}

double lambda_steering::clamped(double log2_lambda) {
  return std::clamp(log2_lambda, smallest_log2_lambda, largest_log2_lambda);
}

}  // namespace zovik
