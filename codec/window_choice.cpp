#include "codec/window_choice.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zovik {

window_choice::window_choice(std::uint16_t fixed_size, const lambda_steering& lambda, prediction_listener* listener,
                             const error_weighting& weighting)
    : fixed_size_(fixed_size), listener_(listener), weighting_(weighting) {
  const std::span<const std::uint16_t> to_try = sizes();
  streams_.reserve(to_try.size());
  for (const std::uint16_t n : to_try) {
    std::unique_ptr<tuned_stream> stream = make_stream(n, lambda);
    if (!stream) {
      ok_ = false;
      return;
    }
    streams_.push_back(std::move(stream));
  }
}

std::span<const std::uint16_t> window_choice::sizes() const {
  if (fixed_size_) return {&fixed_size_, 1};
  return candidate_sizes;
}

const decoder_model* window_choice::model_for(std::uint16_t n) {
  for (const auto& model : models_)
    if (model->size() == n) return model.get();
  std::unique_ptr<decoder_model> model(new (std::nothrow) decoder_model(n));
  if (!model || !model->ok()) return nullptr;
  models_.push_back(std::move(model));
  return models_.back().get();
}

std::unique_ptr<tuned_stream> window_choice::make_stream(std::uint16_t n, const lambda_steering& lambda) {
  const decoder_model* model = model_for(n);
  if (!model) return nullptr;
  return std::unique_ptr<tuned_stream>(new (std::nothrow) tuned_stream(*model, lambda, listener_, weighting_));
}

void window_choice::code(const std::uint8_t* samples, std::size_t count, const size_target* size) {
  for (auto& stream : streams_) stream->code(samples, count, size);
}

void window_choice::finish(const size_target* size) {
  for (auto& stream : streams_) stream->finish(size);
}

bool window_choice::narrow(double lambda) {
  if (narrowings[stage_].kept == 1) return true;
  keep_cheapest(narrowings[stage_++].kept, lambda);
  return false;
}

// All are weighed at one lambda, their mean when they are steered.
void window_choice::keep_cheapest(std::size_t count, double lambda) {
  double log_sum = 0;
  for (const auto& stream : streams_) log_sum += stream->log_lambda();
  const double at = lambda < 0 ? std::exp(log_sum / static_cast<double>(streams_.size())) : lambda;
  const auto cost = [at](const std::unique_ptr<tuned_stream>& stream) {
    if (stream->samples() == 0) return 0.0;
    return stream->cost(at) / static_cast<double>(stream->samples());
  };
  std::stable_sort(streams_.begin(), streams_.end(),
                   [&cost](const auto& a, const auto& b) { return cost(a) < cost(b); });
  if (streams_.size() > count) streams_.resize(count);
}

void window_choice::drop_other_models() {
  const std::uint16_t kept = best().window_size();
  std::erase_if(models_, [kept](const auto& model) { return model->size() != kept; });
}

bool window_choice::failed() const {
  for (const auto& stream : streams_)
    if (stream->failed()) return true;
  return false;
}

bool window_choice::out_of_memory() const {
  for (const auto& stream : streams_)
    if (stream->out_of_memory()) return true;
  return false;
}

}  // namespace zovik
