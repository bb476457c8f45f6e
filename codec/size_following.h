// How the tuned encoder aims at the size the historical encoder would
// write: a historical encoder runs alongside and only counts its bits, and
// each tuned stream steers its lambda after every block so that its bits
// follow that count.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "codec/block_encoder.h"
#include "coding/bit_writer.h"
#include "common/byte_stream.h"
#include "common/window.h"

namespace zovik {

// The size aimed at: the historical encoder's bits for the same samples,
// coded a block at a time so that the target never lags; the bytes go
// nowhere.
class size_target {
 public:
  // n from 1 to 256. Test ok() before use.
  explicit size_target(std::uint16_t n) : writer_(nowhere_), coder_(n) {}

  bool ok() const { return coder_.ok(); }
  std::uint16_t window_size() const { return coder_.window_size(); }

  // Codes `count` more samples, every block as soon as it is full.
  void feed(const std::uint8_t* samples, std::size_t count);
  // Codes the last, partial block.
  void finish();

  // The bits of the blocks coded so far.
  std::uint64_t bits() const { return writer_.bit_count(); }
  // The bits the historical encoder's rate so far gives `samples` samples.
  double target_bits(std::uint64_t samples) const;

 private:
  class discarding_sink final : public byte_sink {
   public:
    bool write(const std::uint8_t*, std::size_t) override { return true; }
  };
  void code_held();

  discarding_sink nowhere_;
  bit_writer writer_;
  block_encoder coder_;
  std::array<std::uint8_t, max_window_size> block_{};
  std::size_t held_ = 0;
  std::uint64_t samples_ = 0;
};

// The trade-off of one tuned stream, in squared 8-bit steps of error per
// bit: fixed, or steered toward the historical size.
class lambda_steering {
 public:
  // Where the steering starts: about the historical encoder's size on
  // speech at the window sizes the tuned encoder chooses among.
  static constexpr double starting_lambda = 3.0;

  // `fixed` below zero: steered, from `first`; otherwise `fixed` throughout.
  lambda_steering(double first, double fixed) : fixed_(fixed), log_lambda_(std::log(first)) {}

  bool steered() const { return fixed_ < 0; }
  double lambda() const { return steered() ? std::exp(log_lambda_) : fixed_; }
  double log_lambda() const { return log_lambda_; }

  // After a block: moves lambda by how far the stream's bits so far stand
  // from the target for the same samples.
  void steer(std::uint64_t bits, double target_bits);

  // A logarithm of lambda kept inside the range the steering may reach.
  static double clamped(double log_lambda);

 private:
  double fixed_;
  double log_lambda_;
  double drift_ = 0;  // the steering's sum over the blocks
};

}  // namespace zovik
