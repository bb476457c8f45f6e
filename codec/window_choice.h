// The tuned encoder's choice of window size from the start of the input: a
// stream for each candidate size codes the first samples (holding its
// bytes), and at a few points those with the least cost (squared error +
// lambda x bits) go on while the others are dropped, until one is left.
// With the window size fixed by the caller there is one stream from the
// start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "codec/decoder_model.h"
#include "codec/prediction_listener.h"
#include "codec/size_following.h"
#include "codec/tuned_stream.h"

namespace zovik {

class window_choice {
 public:
  // The window sizes tried when the caller leaves the choice open.
  static constexpr std::uint16_t candidate_sizes[] = {256, 224, 192, 160, 128};
  // How the choice narrows: once `samples` samples are coded, the `kept`
  // streams with the least cost go on; the last step keeps one.
  struct narrowing {
    std::uint32_t samples;
    std::size_t kept;
  };
  static constexpr narrowing narrowings[] = {{1u << 15, 3}, {1u << 16, 2}, {1u << 17, 1}};
  // Samples coded before the window size is chosen.
  static constexpr std::uint32_t look_ahead = narrowings[std::size(narrowings) - 1].samples;

  // A stream for the caller's window size, or for every candidate size
  // when `fixed_size` is 0, each starting from `lambda` and counting the
  // error as `weighting` says. Test ok() before use.
  window_choice(std::uint16_t fixed_size, const lambda_steering& lambda, prediction_listener* listener,
                const error_weighting& weighting = {});

  bool ok() const { return ok_; }
  // The sizes the streams are coded at.
  std::span<const std::uint16_t> sizes() const;
  // A new stream at size n, one of sizes(), sharing the model of that size;
  // null when memory ran out.
  std::unique_ptr<tuned_stream> make_stream(std::uint16_t n, const lambda_steering& lambda);

  // Codes `count` more samples in every stream.
  void code(const std::uint8_t* samples, std::size_t count, const size_target* size);
  void finish(const size_target* size);

  // The samples after which the next narrowing comes.
  std::uint32_t next_narrowing() const { return narrowings[stage_].samples; }
  // Narrows at that point, weighing the bits at `lambda` (below zero: at
  // the streams' own mean lambda); true when the point is the last, where
  // one stream is to be chosen.
  bool narrow(double lambda);
  // Keeps the `count` streams with the least cost per sample so far.
  void keep_cheapest(std::size_t count, double lambda);

  std::size_t streams_left() const { return streams_.size(); }
  // The cheapest stream after a narrowing, the chosen one once one is left.
  tuned_stream& best() { return *streams_.front(); }
  const tuned_stream* best_or_null() const { return streams_.empty() ? nullptr : streams_.front().get(); }
  // Takes the best stream out, to be put back (or replaced) by put_best.
  std::unique_ptr<tuned_stream> take_best() { return std::move(streams_.front()); }
  void put_best(std::unique_ptr<tuned_stream> stream) { streams_.front() = std::move(stream); }
  // Once one stream is chosen, the models of the other sizes go.
  void drop_other_models();

  bool failed() const;
  bool out_of_memory() const;

 private:
  // The model of the decoder for window size n, made once and shared by
  // every stream of that size; null when memory ran out.
  const decoder_model* model_for(std::uint16_t n);

  std::uint16_t fixed_size_;
  prediction_listener* listener_;
  error_weighting weighting_;
  bool ok_ = true;
  std::size_t stage_ = 0;  // of narrowings
  // Declared before the streams, which refer to them.
  std::vector<std::unique_ptr<decoder_model>> models_;
  std::vector<std::unique_ptr<tuned_stream>> streams_;
};

}  // namespace zovik
