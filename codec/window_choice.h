// The tuned encoder's choice of window size: every candidate size codes
// the same stretch from the middle of the held start of the input, and
// the size with the least cost (squared error + lambda x bits) is chosen.
// The stretch is short enough that judging costs less than coding the
// input once. The choice also holds the decoder models the streams share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codec/decoder_model.h"
#include "codec/prediction_listener.h"
#include "codec/size_following.h"
#include "codec/tuned_stream.h"
#include "transform/simd_path.h"

namespace zovik {

class window_choice {
 public:
  // The window sizes tried when the caller leaves the choice open.
  static constexpr std::uint16_t candidate_sizes[] = {256, 224, 192, 160, 128, 96};
  // The samples held before the window size is chosen; a shorter input is
  // judged whole once it ends.
  static constexpr std::uint32_t look_ahead = 1u << 17;

  // What judging found: the size chosen, and what its stream and the target
  // gave over the stretch, from which a first lambda for the size follows.
  struct verdict {
    std::uint16_t window_size = 0;
    double log2_lambda = 0;   // the lambda judged at
    std::uint64_t bits = 0;   // of the chosen size's streams
    double error = 0;         // theirs too, in squared 8-bit steps
    double target_bits = 0;   // the target's over the same stretch, 0 without one
    bool out_of_memory = false;
  };

  // For the caller's window size, or for every candidate size when
  // `fixed_size` is 0; the streams count the error as `weighting` says, and
  // their transforms run on `path`.
  window_choice(std::uint16_t fixed_size, prediction_listener* listener, const error_weighting& weighting = {},
                simd_path path = widest_simd_path());

  // The sizes the streams may be coded at.
  std::span<const std::uint16_t> sizes() const;
  // A new stream at size n, one of sizes(), sharing the model of that size;
  // null when memory ran out.
  std::unique_ptr<tuned_stream> make_stream(std::uint16_t n, const lambda_steering& lambda);

  // Codes a stretch of `held` with each size (or with `only_size` alone,
  // when not 0) at log2 lambda `log2_lambda`, and measures `aim` (null:
  // none) over the same stretch. The historical encoder's count for the
  // aim is made once for the same memory and length of `held`, which must
  // not change between judgings.
  verdict judge(std::span<const std::uint8_t> held, double log2_lambda, const size_target* aim,
                std::uint16_t only_size = 0);

  // Once the size is chosen, the models of the other sizes go.
  void drop_other_models(std::uint16_t kept);

 private:
  // The model of the decoder for window size n, made once and shared by
  // every stream of that size; null when memory ran out.
  const decoder_model* model_for(std::uint16_t n);

  // The historical encoder's bits over the judged stretch of `held` at
  // window size n; nullopt when memory ran out.
  std::optional<double> historical_bits(std::span<const std::uint8_t> held, std::uint16_t n);

  std::uint16_t fixed_size_;
  prediction_listener* listener_;
  error_weighting weighting_;
  simd_path path_;
  std::vector<std::unique_ptr<decoder_model>> models_;
  // The last historical count, and the samples it was made from.
  struct historical_count {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint16_t window_size = 0;
    double bits = 0;
  };
  historical_count counted_;
};

}  // namespace zovik
