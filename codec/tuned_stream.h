// One stream the tuned encoder codes at one window size: its block coder,
// the bytes it writes (held until the stream is chosen, then sent straight
// on), the full block that waits for the next one, which its choice
// weighs, its trade-off, and what it has cost so far.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/decoder_model.h"
#include "codec/prediction_listener.h"
#include "codec/size_following.h"
#include "codec/tuned_block_encoder.h"
#include "coding/bit_writer.h"
#include "common/byte_stream.h"
#include "common/window.h"

namespace zovik {

class tuned_stream {
 public:
  // Codes blocks as `model` decodes them (the model must outlive the
  // stream), counting the error as `weighting` says; its decoded samples go
  // to `listener` when not null.
  tuned_stream(const decoder_model& model, const lambda_steering& lambda, prediction_listener* listener,
               const error_weighting& weighting = {})
      : coder_(model, weighting), writer_(held_), lambda_(lambda), listener_(listener) {}

  std::uint16_t window_size() const { return coder_.window_size(); }

  // Codes `count` more samples. A steered stream follows `size`.
  void code(const std::uint8_t* samples, std::size_t count, const size_target* size);
  // Codes what is still held: the waiting block and a last partial one,
  // completed with silence.
  void finish(const size_target* size);

  // The stream is chosen: its held bytes go to `out`, and every later byte
  // straight there. False when that write failed.
  bool release_bytes(byte_sink& out) { return held_.release(out); }
  // The predictions held go to the listener, and every later one at once.
  void release_predictions();
  // Flushes the last bits. False once a write has failed.
  bool flush() { return writer_.flush(); }

  bool failed() const { return writer_.failed() || out_of_memory(); }
  // True when holding the bytes or the predictions ran out of memory.
  bool out_of_memory() const { return held_.out_of_memory() || predictions_.failed(); }

  // What the stream has cost: its bits, its squared error (in 8-bit steps
  // squared) and the samples of its blocks, all in whole blocks.
  std::uint64_t bits() const { return bits_; }
  double error() const { return error_; }
  std::uint64_t samples() const { return samples_; }
  std::uint64_t blocks() const { return blocks_; }
  // Its error plus `lambda` times its bits.
  double cost(double lambda) const { return error_ + lambda * static_cast<double>(bits_); }
  // The mean of log2 lambda over the blocks coded.
  double mean_log2_lambda() const { return log2_lambda_sum_ / static_cast<double>(blocks_); }

 private:
  // The bytes while the stream is not chosen, then, once released,
  // straight to the output.
  class held_sink final : public byte_sink {
   public:
    bool write(const std::uint8_t* from, std::size_t count) override;
    bool release(byte_sink& target);
    bool out_of_memory() const { return held_.failed(); }

   private:
    memory_sink held_;
    byte_sink* target_ = nullptr;
  };

  // Codes the waiting block, with `next` after it (or null), and hands
  // over `real` of its decoded samples (fewer for a last block completed
  // with silence).
  void code_waiting(const std::uint8_t* next, std::size_t real, const size_target* size);

  tuned_block_encoder coder_;
  held_sink held_;
  bit_writer writer_;
  lambda_steering lambda_;
  prediction_listener* listener_;
  memory_sink predictions_;  // until release_predictions, when a listener wants them
  bool predictions_released_ = false;
  std::array<std::uint8_t, max_window_size> waiting_{};
  bool is_waiting_ = false;
  std::array<std::uint8_t, max_window_size> block_{};
  std::size_t filled_ = 0;
  double log2_lambda_sum_ = 0;  // over the blocks coded
  std::uint64_t blocks_ = 0;
  std::uint64_t bits_ = 0;
  std::uint64_t samples_ = 0;
  double error_ = 0;
};

}  // namespace zovik
