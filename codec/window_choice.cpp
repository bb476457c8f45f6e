#include "codec/window_choice.h"

#include <algorithm>
#include <new>

#include "codec/exact_logarithm.h"

namespace zovik {

namespace {

// How much of the held samples is judged, in one stretch from the middle
// of what is held: 16,384 samples, or the whole input if shorter; of a
// longer input that ended within the look-ahead, an eighth (at least
// 4,096), so that judging every size costs about as much as coding the
// input once more; of an input that fills the look-ahead, 32,768, whose
// cost is spread over the rest of a long input. Shorter stretches, or
// several spread over what is held, judged long inputs worse: each shows
// less of how a size fares over time (16,384 samples of a long input
// chose sizes that gave up to 0.7 dB less SNR at equal size on music); on
// inputs of 1 to 6 s an eighth chose as well as 16,384, at equal size.
constexpr std::size_t judged = 16384;
constexpr std::size_t judged_of_a_long_input = 32768;
constexpr std::size_t least_judged = 4096;

struct excerpt {
  std::size_t start;
  std::size_t length;
  std::size_t warm;  // the samples before the stretch coded first, at most
};

excerpt excerpt_of(std::size_t held) {
  std::size_t length = std::min(held, judged);
  if (held > judged && held < window_choice::look_ahead) length = std::clamp(held / 8, least_judged, judged);
  if (held >= window_choice::look_ahead) length = judged_of_a_long_input;
  // Coded before the stretch, not counted, so that no size is judged on how
  // it starts from nothing: 2,048 samples, a quarter of that before a
  // shortened stretch (which chose as well as with 2,048).
  const std::size_t warm = length < judged ? 512 : 2048;
  return {(held - length) / 2, length, warm};
}

// The whole blocks of size n, about `part.warm` samples of them, that fit
// before the stretch.
std::size_t warm_up(const excerpt& part, std::size_t n) {
  return std::min(part.start / n, (part.warm + n - 1) / n) * n;
}

}  // namespace

window_choice::window_choice(std::uint16_t fixed_size, prediction_listener* listener,
                             const error_weighting& weighting, simd_path path)
    : fixed_size_(fixed_size), listener_(listener), weighting_(weighting), path_(path) {}

std::span<const std::uint16_t> window_choice::sizes() const {
  if (fixed_size_) return {&fixed_size_, 1};
  return candidate_sizes;
}

const decoder_model* window_choice::model_for(std::uint16_t n) {
  for (const auto& model : models_)
    if (model->size() == n) return model.get();
  std::unique_ptr<decoder_model> model(new (std::nothrow) decoder_model(n, path_));
  if (!model || !model->ok()) return nullptr;
  models_.push_back(std::move(model));
  return models_.back().get();
}

std::unique_ptr<tuned_stream> window_choice::make_stream(std::uint16_t n, const lambda_steering& lambda) {
  const decoder_model* model = model_for(n);
  if (!model) return nullptr;
  return std::unique_ptr<tuned_stream>(new (std::nothrow) tuned_stream(*model, lambda, listener_, weighting_));
}

window_choice::verdict window_choice::judge(std::span<const std::uint8_t> held, double log2_lambda,
                                            const size_target* aim, std::uint16_t only_size) {
  verdict found;
  found.log2_lambda = log2_lambda;
  const excerpt part = excerpt_of(held.size());
  const double lambda = exact_exp2(log2_lambda);
  double least_cost = 0;
  const std::span<const std::uint16_t> to_try = only_size ? std::span<const std::uint16_t>(&only_size, 1) : sizes();
  for (const std::uint16_t n : to_try) {
    // The stretch from a decoder that starts afresh, with no listener.
    const decoder_model* model = model_for(n);
    std::unique_ptr<tuned_stream> stream(
        model ? new (std::nothrow) tuned_stream(*model, lambda_steering(log2_lambda, lambda), nullptr, weighting_) : nullptr);
    if (!stream) {
      found.out_of_memory = true;
      return found;
    }
    // Whole blocks before the stretch, not counted, so that no size is
    // judged on how it starts from nothing. A stream codes a block once the
    // next one is there, so the stretch's first block goes in with them.
    const std::size_t warm = warm_up(part, n);
    const std::size_t first = std::min<std::size_t>(part.length, n);
    stream->code(held.data() + part.start - warm, warm + first, nullptr);
    const double warm_error = stream->error();
    const std::uint64_t warm_bits = stream->bits();
    stream->code(held.data() + part.start + first, part.length - first, nullptr);
    stream->finish(nullptr);
    if (stream->out_of_memory()) {
      found.out_of_memory = true;
      return found;
    }
    const double error = stream->error() - warm_error;
    const std::uint64_t bits = stream->bits() - warm_bits;
    const double cost = error + lambda * static_cast<double>(bits);
    if (found.window_size == 0 || cost < least_cost) {
      least_cost = cost;
      found.window_size = n;
      found.bits = bits;
      found.error = error;
    }
  }
  if (aim && aim->fixed_rate()) {
    found.target_bits = aim->target_bits(part.length);
  } else if (aim) {
    const std::optional<double> bits = historical_bits(held, aim->window_size());
    if (!bits) {
      found.out_of_memory = true;
      return found;
    }
    found.target_bits = *bits;
  }
  return found;
}

// The historical encoder's bits over the stretch depend only on the held
// samples and its window size, and every judging of the same held samples
// asks for them: they are counted once.
std::optional<double> window_choice::historical_bits(std::span<const std::uint8_t> held, std::uint16_t n) {
  if (counted_.data == held.data() && counted_.size == held.size() && counted_.window_size == n)
    return counted_.bits;
  const std::unique_ptr<size_target> historical(new (std::nothrow) size_target(n));
  if (!historical || !historical->ok()) return std::nullopt;
  const excerpt part = excerpt_of(held.size());
  const std::size_t warm = warm_up(part, n);
  historical->feed(held.data() + part.start - warm, warm, part.length);
  const std::uint64_t warm_bits = historical->bits();
  historical->feed(held.data() + part.start, part.length);
  historical->finish();
  counted_ = {held.data(), held.size(), n, static_cast<double>(historical->bits() - warm_bits)};
  return counted_.bits;
}

void window_choice::drop_other_models(std::uint16_t kept) {
  std::erase_if(models_, [kept](const auto& model) { return model->size() != kept; });
}

}  // namespace zovik
