// How the tuned encoder aims at a size: either the size the historical
// encoder would write (a historical encoder runs alongside and only counts
// its bits) or a fixed number of bits per sample; each tuned stream steers
// its lambda after every block so that its bits follow that target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/block_encoder.h"
#include "coding/bit_writer.h"
#include "common/byte_stream.h"
#include "common/window.h"

namespace zovik {

// The size aimed at: the historical encoder's bits for the same samples,
// coded a block at a time so that the target never lags (the bytes go
// nowhere); or, for a fixed rate, that rate times the samples.
class size_target {
 public:
  // The historical encoder's size at window size n, 1 to 256. Test ok()
  // before use.
  explicit size_target(std::uint16_t n) : writer_(nowhere_), coder_(n) {}
  // `bits_per_sample` (above 0) times the samples, at window size n.
  size_target(std::uint16_t n, double bits_per_sample) : size_target(n) { fixed_rate_ = bits_per_sample; }

  bool ok() const { return coder_.ok(); }
  std::uint16_t window_size() const { return coder_.window_size(); }
  bool fixed_rate() const { return fixed_rate_ > 0; }

  // Codes `count` more samples, every block as soon as it is full.
  // `following`: how many samples after these, in the same memory, are to
  // be fed next, unchanged; the blocks wholly among them are then
  // transformed along with the one that fills, in one batch, and coded
  // when they fill, as before.
  void feed(const std::uint8_t* samples, std::size_t count, std::size_t following = 0);
  // Codes the last, partial block.
  void finish();

  // The bits of the blocks coded so far, or the fixed rate's bits for the
  // samples fed.
  std::uint64_t bits() const;
  // The bits the target's rate so far gives `samples` samples.
  double target_bits(std::uint64_t samples) const;

  // The input's length, when known (0: unknown): the steering then makes
  // good what it is ahead or behind before the end.
  void expect(std::uint64_t samples) { expected_ = samples; }
  // The samples over which a stream that has coded `samples` is to make
  // good its excess: a fixed stretch, shorter toward a known end.
  double horizon(std::uint64_t samples) const;
  // The bits that stream can steer over that stretch: the target's rate
  // (its recent one when lower, as in a fade) above `floor_rate`, the
  // rate the stream spends whatever its lambda, times the stretch.
  double steerable_bits(std::uint64_t samples, double floor_rate) const;

 private:
  class discarding_sink final : public byte_sink {
   public:
    bool write(const std::uint8_t*, std::size_t) override { return true; }
  };
  // Codes the full block, given the `upcoming` samples after it.
  void code_held(const std::uint8_t* upcoming = nullptr, std::size_t available = 0);

  // The blocks transformed at once when samples after the one that fills
  // are known: as many as the widest transform path carries in its lanes.
  static constexpr std::size_t ahead_blocks = 16;

  discarding_sink nowhere_;
  bit_writer writer_;
  block_encoder coder_;
  double fixed_rate_ = 0;
  std::array<std::uint8_t, max_window_size> block_{};
  std::size_t held_ = 0;
  std::uint64_t samples_ = 0;
  std::uint64_t expected_ = 0;
  double recent_rate_ = 0;  // bits per sample, over about the last stretch
  // The coefficients of blocks transformed before they filled: `ahead_`
  // blocks, of which `ahead_used_` are coded.
  std::array<std::uint8_t, ahead_blocks * max_window_size> batch_samples_{};
  std::array<fixed, ahead_blocks * max_window_size> batch_signal_{};
  std::array<fixed, ahead_blocks * max_window_size> batch_coefficients_{};
  std::size_t ahead_ = 0;
  std::size_t ahead_used_ = 0;
};

// The trade-off of one tuned stream, in squared 8-bit steps of error per
// bit: fixed, or steered toward a target size. Lambda is kept as its
// base-2 logarithm.
class lambda_steering {
 public:
  // Where the steering starts when nothing better is known: about the
  // historical encoder's size on speech.
  static constexpr double starting_lambda = 3.0;
  // The range the steering may reach, as log2 lambda: 1/16 to 4096.
  static constexpr double smallest_log2_lambda = -4.0;
  static constexpr double largest_log2_lambda = 12.0;
  // How the bits of speech fall with lambda, d log(bits) / d log(lambda),
  // about: what a first guess of lambda for a size assumes.
  static constexpr double size_slope = -0.25;
  // A slope measured between two codings at different lambdas, if it lies
  // within what material shows (-1 to -0.05); otherwise `usual`. A step in
  // the size would otherwise send lambda far away.
  static double believable_slope(double measured, double usual);

  // `fixed` below zero: steered, from log2 lambda `first_log2`; otherwise
  // `fixed` throughout.
  lambda_steering(double first_log2, double fixed) : fixed_(fixed), start_(clamped(first_log2)), log2_(start_) {}

  bool steered() const { return fixed_ < 0; }
  double lambda() const;
  double log2_lambda() const { return log2_; }

  // After a block of `block_samples` samples (`samples` in all): moves
  // lambda by how far the stream's bits so far stand from the target for
  // the same samples, over the `steerable` bits of the stretch ahead, and
  // by how far the stream's recent rate stands from the target's.
  void steer(std::uint64_t bits, double target_bits, std::uint64_t samples, std::size_t block_samples,
             double steerable);

  // A log2 lambda kept inside the range the steering may reach.
  static double clamped(double log2_lambda);

 private:
  double fixed_;
  double start_;
  double log2_;
  double drift_ = 0;  // the steering's sum over the blocks
  // The stream's and the target's bits at the last steering, and their
  // recent bits per block.
  std::uint64_t last_bits_ = 0;
  double last_target_bits_ = 0;
  double recent_bits_ = 0;
  double recent_target_bits_ = 0;
};

}  // namespace zovik
