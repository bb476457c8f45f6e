// A .zk7 stream written by the tuned encoder (tuned_block_encoder.h) from
// 8-bit samples handed over in pieces of any size: the interface of every
// encoder (stream_encoder.h), with a trade-off between size and quality
// instead of the historical encoder's fixed choice. Every stream it writes
// decodes with any decoder of the format.
//
// The trade-off is a fixed lambda, or lambda steered toward a size: by
// default the size the historical encoder would write for the same
// samples, or a fixed bit rate (size_following.h). Unless both the window
// size and lambda are fixed, the encoder holds the start of the input (the
// look-ahead, or the whole of a shorter input), estimates from a stretch of
// it the lambda that gives the size, chooses the window size from the same
// stretch coded with every candidate (window_choice.h), and then codes the
// held samples and the rest. A short input that missed its size is coded
// again at fixed lambdas (short_input_retry.h). Memory is bounded by the
// look-ahead and the window sizes, whatever the input's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codec/prediction_listener.h"
#include "codec/short_input_retry.h"
#include "codec/size_following.h"
#include "codec/stream_encoder.h"
#include "codec/stream_header.h"
#include "codec/tuned_stream.h"
#include "codec/window_choice.h"
#include "common/byte_stream.h"
#include "transform/simd_path.h"

namespace zovik {

struct tuning {
  // Lambda below zero: aim at a size, the historical encoder's unless a
  // bit rate is given.
  static constexpr double historical_size = -1;
  // Squared 8-bit steps of error worth one bit; larger values give smaller
  // streams.
  double lambda = historical_size;
  // 1..256, or 0 to choose it from the start of the input.
  std::uint16_t window_size = 0;
  // With lambda below zero: the bits per second to aim at instead of the
  // historical size (0: the historical size).
  std::uint32_t bit_rate = 0;
  // The transforms' processor path; every path writes the same stream.
  simd_path path = widest_simd_path();
  // What the search counts as error (masking.h).
  tune_for tune = tune_for::perceptual;
};

class tuned_encoder final : public stream_encoder {
 public:
  // The window sizes tried when the caller leaves the choice open, and the
  // samples held before one is chosen.
  static constexpr const auto& candidate_sizes = window_choice::candidate_sizes;
  static constexpr std::uint32_t look_ahead = window_choice::look_ahead;

  // Rate as stored (16 bits); `tuning` as above, its window size 0 or
  // 1..256. `listener` may be null. Writes nothing until the look-ahead is
  // held (or the input ends), unless lambda and the window size are both
  // fixed.
  tuned_encoder(std::uint16_t sample_rate, const tuning& how, std::uint32_t declared_samples, byte_sink& out,
                prediction_listener* listener = nullptr);
  ~tuned_encoder() override;

  bool ok() const override { return ok_; }
  // The header waits for the window size: nothing goes out yet.
  bool start() override { return true; }
  void feed(const std::uint8_t* samples, std::size_t count) override;
  bool finish() override;

  bool failed() const override;
  // True when holding the look-ahead or its bytes, or coding it again, ran
  // out of memory.
  bool out_of_memory() const override;
  std::uint64_t samples_fed() const override { return fed_; }
  // The window size in use, 0 while the choice is open.
  std::uint16_t window_size() const { return released_ ? header_.window_size : 0; }

  // The bits of the blocks coded so far in the stream that goes out (0
  // while the look-ahead is held).
  std::uint64_t block_bits() const { return stream_ ? stream_->bits() : 0; }
  // Their error as the search counts it, and the mean of log2 lambda over
  // them (both 0 while the look-ahead is held).
  double block_error() const { return stream_ ? stream_->error() : 0; }
  double mean_log2_lambda() const { return stream_ && stream_->blocks() ? stream_->mean_log2_lambda() : 0; }

 private:
  stream_header declared_header() const override { return header_; }
  bool follows_size() const { return lambda_ < 0; }
  // The start of the input is held unless lambda and the window size are
  // both fixed.
  bool holds_input() const { return follows_size() || fixed_size_ == 0; }
  // Moves `log2_lambda` to where the held samples come to the target's
  // size; false when memory ran out.
  bool estimate_lambda(std::span<const std::uint8_t> held, double& log2_lambda);
  // The window size with the least error at the target's size, from
  // `log2_lambda` found for it, and the log2 lambda its stream starts
  // from; false when memory ran out.
  bool choose_at_size(std::span<const std::uint8_t> held, double log2_lambda,
                      std::uint16_t& chosen, double& chosen_log2);
  // Chooses a first lambda and the window size from what is held, makes
  // the stream and codes the held samples with it; `whole_input` when the
  // input has ended. False when memory ran out.
  bool start_coding(bool whole_input);
  // Codes `count` samples after those coded so far.
  void code(const std::uint8_t* samples, std::size_t count);
  // Writes the header and the stream's bytes so far; every later byte goes
  // straight out.
  void release();

  stream_header header_;
  byte_sink& out_;
  double lambda_;
  std::uint16_t fixed_size_;
  bool ok_ = true;
  bool released_ = false;
  bool header_failed_ = false;
  bool release_failed_ = false;
  bool memory_ran_out_ = false;  // holding the input or coding it again
  std::uint64_t fed_ = 0;
  std::uint64_t coded_ = 0;
  std::unique_ptr<window_choice> choice_;
  // Steered: the size aimed at.
  std::unique_ptr<size_target> size_;
  // The stream that goes out, once the window size is chosen.
  std::unique_ptr<tuned_stream> stream_;
  held_input held_;
};

}  // namespace zovik
