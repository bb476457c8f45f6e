// A .zk7 stream written by the tuned encoder (tuned_block_encoder.h) from
// 8-bit samples handed over in pieces of any size: the interface of every
// encoder (stream_encoder.h), with a trade-off between size and quality
// instead of the historical encoder's fixed choice. Every stream it writes
// decodes with any decoder of the format.
//
// The trade-off is either a fixed lambda or, by default, the size the
// historical encoder would write for the same samples (size_following.h).
// Unless the caller fixes it, the window size is chosen from the start of
// the input (window_choice.h). An input shorter than that look-ahead, held
// whole, is coded again at fixed lambdas when its size missed the
// historical one (short_input_retry.h). Memory is bounded by the
// look-ahead and the window sizes, whatever the input's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/prediction_listener.h"
#include "codec/short_input_retry.h"
#include "codec/size_following.h"
#include "codec/stream_encoder.h"
#include "codec/stream_header.h"
#include "codec/window_choice.h"
#include "common/byte_stream.h"

namespace zovik {

struct tuning {
  // Lambda below zero: aim at the historical encoder's size.
  static constexpr double historical_size = -1;
  // Squared 8-bit steps of error worth one bit; larger values give smaller
  // streams.
  double lambda = historical_size;
  // 1..256, or 0 to choose it from the start of the input.
  std::uint16_t window_size = 0;
  // What the search counts as error (masking.h).
  tune_for tune = tune_for::perceptual;
};

class tuned_encoder final : public stream_encoder {
 public:
  // The window sizes tried when the caller leaves the choice open, and the
  // samples coded before one is chosen.
  static constexpr const auto& candidate_sizes = window_choice::candidate_sizes;
  static constexpr std::uint32_t look_ahead = window_choice::look_ahead;

  // Rate as stored (16 bits); `tuning` as above, its window size 0 or
  // 1..256. `listener` may be null. Writes nothing until the look-ahead is
  // coded (or the input ends), unless lambda and the window size are both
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
  // True when holding the look-ahead's bytes ran out of memory.
  bool out_of_memory() const override;
  std::uint64_t samples_fed() const override { return fed_; }
  // The window size in use, 0 while the choice is open.
  std::uint16_t window_size() const { return chosen_ ? header_.window_size : 0; }

  // The bits of the blocks coded so far in the stream that goes out (or,
  // while the choice is open, in its best stream so far).
  std::uint64_t block_bits() const;

 private:
  stream_header declared_header() const override { return header_; }
  bool follows_size() const { return lambda_ < 0; }
  // Keeps the best stream, writes the header and the stream's held bytes.
  void choose();

  stream_header header_;
  byte_sink& out_;
  double lambda_;
  bool ok_ = true;
  bool chosen_ = false;
  bool header_failed_ = false;
  bool release_failed_ = false;
  bool memory_ran_out_ = false;  // holding the input or coding it again
  std::uint64_t fed_ = 0;
  std::unique_ptr<window_choice> choice_;
  // In the size-following mode: the size aimed at, and the look-ahead's
  // samples, to code a short input again.
  std::unique_ptr<size_target> size_;
  held_input look_ahead_samples_;
};

}  // namespace zovik
