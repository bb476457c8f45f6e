// A .zk7 stream written by the tuned encoder (tuned_block_encoder.h) from
// 8-bit samples handed over in pieces of any size: the same interface as
// the historical sample_encoder (stream_encoder.h), with a trade-off between size and quality instead of the
// historical encoder's fixed choice. Every stream it writes decodes with
// any decoder of the format.
//
// The trade-off is either a fixed lambda or, by default, the size the
// historical encoder would write for the same samples: a historical
// encoder runs alongside and only counts its bits, and lambda follows the
// difference. Unless the caller fixes it, the window size is chosen from
// the start of the input: an encoder for each candidate size codes the
// first samples (holding its bytes), and at a few points those with the
// least cost (squared error + lambda x bits) go on while the others are
// dropped, until one is left. An input shorter than that look-ahead, held
// whole, is coded again at fixed lambdas when its size missed the
// historical one. Memory is bounded by the look-ahead and the window
// sizes, whatever the input's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codec/block_encoder.h"
#include "codec/decoder_model.h"
#include "codec/stream_encoder.h"
#include "codec/stream_header.h"
#include "codec/tuned_block_encoder.h"
#include "common/byte_stream.h"
#include "common/window.h"
#include "coding/bit_writer.h"

namespace zovik {

struct tuning {
  // Lambda below zero: aim at the historical encoder's size.
  static constexpr double historical_size = -1;
  // Squared 8-bit steps of error worth one bit; larger values give smaller
  // streams.
  double lambda = historical_size;
  // 1..256, or 0 to choose it from the start of the input.
  std::uint16_t window_size = 0;
};

// Where the tuned encoder reports the samples the decoder will write, in
// order, exactly (the first samples_fed() of them).
class prediction_listener {
 public:
  virtual ~prediction_listener() = default;
  virtual void predicted(const std::uint8_t* samples, std::size_t count) = 0;
};

// A listener that keeps every predicted sample, for callers that compare
// the prediction with a decoding or measure it against the input.
class prediction_collector final : public prediction_listener {
 public:
  void predicted(const std::uint8_t* samples, std::size_t count) override {
    samples_.insert(samples_.end(), samples, samples + count);
  }
  const std::vector<std::uint8_t>& samples() const { return samples_; }

 private:
  std::vector<std::uint8_t> samples_;
};

class tuned_encoder final : public stream_encoder {
 public:
  // The window sizes tried when the caller leaves the choice open.
  static constexpr std::uint16_t candidate_sizes[] = {256, 224, 192, 160, 128};
  // How the choice narrows: once `samples` samples are coded, the `kept`
  // candidates with the least cost go on; the last step keeps one.
  struct narrowing {
    std::uint32_t samples;
    std::size_t kept;
  };
  static constexpr narrowing narrowings[] = {{1u << 15, 3}, {1u << 16, 2}, {1u << 17, 1}};
  // Samples coded before the window size is chosen.
  static constexpr std::uint32_t look_ahead = narrowings[std::size(narrowings) - 1].samples;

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
  std::uint16_t window_size() const;

  // The bits of the blocks coded so far in the stream that goes out (or,
  // while the choice is open, in its best candidate so far).
  std::uint64_t block_bits() const;

 private:
  struct candidate;

  stream_header declared_header() const override { return header_; }

  std::span<const std::uint16_t> sizes_to_try() const;
  void make_candidates();
  const decoder_model* model_for(std::uint16_t n);
  std::unique_ptr<candidate> make_candidate(std::uint16_t n, double lambda, double fixed_lambda);
  void make_reference(std::uint16_t n);
  void code_candidates(const std::uint8_t* samples, std::size_t count);
  void code_into(candidate& c, const std::uint8_t* samples, std::size_t count);
  void finish_candidate(candidate& c);
  void keep(const std::uint8_t* samples, std::size_t count);
  void finish_reference();
  void code_again();
  std::vector<std::unique_ptr<candidate>> code_kept(double lambda);
  void code_block(candidate& c, const std::uint8_t* next, std::size_t real);
  void follow_size(candidate& c) const;
  void keep_best(std::size_t count);
  void choose();
  void feed_reference(const std::uint8_t* samples, std::size_t count);
  double target_bits(std::uint64_t samples) const;

  stream_header header_;
  byte_sink& out_;
  prediction_listener* listener_;
  double lambda_;
  std::uint16_t fixed_window_ = 0;  // the caller's window size, 0 when it is chosen
  bool ok_ = true;
  bool chosen_ = false;
  std::size_t stage_ = 0;  // of narrowings
  bool header_failed_ = false;
  bool release_failed_ = false;
  std::uint64_t fed_ = 0;
  // Declared before the candidates, which refer to them.
  std::vector<std::unique_ptr<decoder_model>> models_;
  std::vector<std::unique_ptr<candidate>> candidates_;
  // The samples of the look-ahead, in the size-following mode, to code a
  // short input again; at most the last narrowing's count.
  std::vector<std::uint8_t> kept_;
  bool kept_whole_ = true;

  // The historical encoder whose size the trade-off follows, a block at a
  // time so that the target never lags; its bit writer counts the bits,
  // and the bytes go nowhere.
  class discarding_sink final : public byte_sink {
   public:
    bool write(const std::uint8_t*, std::size_t) override { return true; }
  };
  std::unique_ptr<discarding_sink> reference_sink_;
  std::unique_ptr<bit_writer> reference_writer_;
  std::unique_ptr<block_encoder> reference_;
  std::vector<std::uint8_t> reference_batch_;
  std::size_t reference_held_ = 0;
  std::uint64_t reference_samples_ = 0;
};

}  // namespace zovik
