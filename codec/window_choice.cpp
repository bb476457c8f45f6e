#include "codec/window_choice.h"

#include <algorithm>
#include <new>

#include "codec/exact_logarithm.h"

namespace zovik {

namespace {

// How much of the held samples is judged: an eighth of a whole short
// input, between 8,192 samples (or the whole input, if shorter) and 16,384,
// in up to four excerpts of at least 4,096.
constexpr std::size_t least_judged = 8192;
constexpr std::size_t most_judged = 16384;
constexpr std::size_t judged_share = 8;
constexpr std::size_t least_excerpt = 4096;
constexpr std::size_t most_excerpts = 4;

struct excerpt {
  std::size_t start;
  std::size_t length;
};

std::vector<excerpt> excerpts_of(std::size_t held, bool whole_input) {
  const std::size_t judged =
      whole_input ? std::clamp(held / judged_share, std::min(held, least_judged), most_judged) : most_judged;
  const std::size_t count = std::clamp<std::size_t>(judged / least_excerpt, 1, most_excerpts);
  const std::size_t length = std::min(held, judged / count);
  std::vector<excerpt> found;
  for (std::size_t k = 0; k < count; ++k) {
    // Centred in the k-th of `count` equal parts of what is held.
    const std::size_t centre = (2 * k + 1) * held / (2 * count);
    const std::size_t start = std::min(centre - std::min(centre, length / 2), held - length);
    found.push_back({start, length});
  }
  return found;
}

}  // namespace

window_choice::window_choice(std::uint16_t fixed_size, prediction_listener* listener, simd_path path)
    : fixed_size_(fixed_size), listener_(listener), path_(path) {}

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
  return std::unique_ptr<tuned_stream>(new (std::nothrow) tuned_stream(*model, lambda, listener_));
}

window_choice::verdict window_choice::judge(std::span<const std::uint8_t> held, bool whole_input, double log2_lambda,
                                            const size_target* aim) {
  verdict found;
  found.log2_lambda = log2_lambda;
  const std::vector<excerpt> excerpts = excerpts_of(held.size(), whole_input);
  const double lambda = exact_exp2(log2_lambda);
  double least_cost = 0;
  for (const std::uint16_t n : sizes()) {
    double cost = 0;
    std::uint64_t bits = 0;
    for (const excerpt& part : excerpts) {
      // Each excerpt from a decoder that starts afresh, with no listener.
      const decoder_model* model = model_for(n);
      std::unique_ptr<tuned_stream> stream(
          model ? new (std::nothrow) tuned_stream(*model, lambda_steering(log2_lambda, lambda), nullptr) : nullptr);
      if (!stream) {
        found.out_of_memory = true;
        return found;
      }
      stream->code(held.data() + part.start, part.length, nullptr);
      stream->finish(nullptr);
      if (stream->out_of_memory()) {
        found.out_of_memory = true;
        return found;
      }
      cost += stream->cost(lambda);
      bits += stream->bits();
    }
    if (found.window_size == 0 || cost < least_cost) {
      least_cost = cost;
      found.window_size = n;
      found.bits = bits;
    }
  }
  if (aim && aim->fixed_rate()) {
    for (const excerpt& part : excerpts) found.target_bits += aim->target_bits(part.length);
  } else if (aim) {
    for (const excerpt& part : excerpts) {
      size_target historical(aim->window_size());
      if (!historical.ok()) {
        found.out_of_memory = true;
        return found;
      }
      historical.feed(held.data() + part.start, part.length);
      historical.finish();
      found.target_bits += static_cast<double>(historical.bits());
    }
  }
  return found;
}

void window_choice::drop_other_models(std::uint16_t kept) {
  std::erase_if(models_, [kept](const auto& model) { return model->size() != kept; });
}

}  // namespace zovik
