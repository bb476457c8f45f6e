#include "codec/short_input_retry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <span>

namespace zovik {

namespace {

// A short input is coded again when its size misses the target by more
// than close_enough (in the logarithm of the ratio, about 1%), at most
// twice; of the tries, those within near_enough compete on their error.
constexpr double close_enough = 0.01;
constexpr double near_enough = 0.025;
constexpr int extra_tries = 2;
// How the bits of speech fall with lambda, d log(bits) / d log(lambda),
// for the first retry; the second measures it.
constexpr double assumed_size_slope = 0.25;

using streams = std::vector<std::unique_ptr<tuned_stream>>;

// The held input coded whole at a fixed lambda with each window size the
// choice may use; empty when memory ran out.
streams code_held_input(window_choice& choice, const held_input& input, double lambda) {
  const std::span<const std::uint16_t> sizes = choice.sizes();
  streams tried;
  tried.reserve(sizes.size());
  for (const std::uint16_t n : sizes) {
    std::unique_ptr<tuned_stream> stream = choice.make_stream(n, lambda_steering(lambda, lambda));
    if (!stream) return {};
    stream->code(input.samples().data(), input.samples().size(), nullptr);
    stream->finish(nullptr);
    if (stream->out_of_memory()) return {};
    tried.push_back(std::move(stream));
  }
  return tried;
}

}  // namespace

void held_input::hold(const std::uint8_t* samples, std::size_t count) {
  if (!whole_) return;
  // Beyond the look-ahead the window size is chosen and nothing is coded
  // again.
  count = std::min<std::size_t>(count, window_choice::look_ahead - samples_.size());
  try {
    samples_.insert(samples_.end(), samples, samples + count);
  } catch (const std::bad_alloc&) {
    whole_ = false;
    samples_ = {};
  }
}

bool retry_short_input(window_choice& choice, const held_input& input, double target_bits) {
  const tuned_stream& first = choice.best();
  if (first.blocks() == 0 || target_bits <= 0) return true;
  const auto miss = [target_bits](const tuned_stream& s) {
    return std::log(static_cast<double>(s.bits()) / target_bits);
  };
  const auto tier = [&miss](const tuned_stream& s) { return std::fabs(miss(s)) <= near_enough ? 0 : 1; };
  const auto better = [&](const tuned_stream& a, const tuned_stream& b) {
    if (tier(a) != tier(b)) return tier(a) < tier(b);
    if (tier(a) == 0) return a.error() < b.error();
    return std::fabs(miss(a)) < std::fabs(miss(b));
  };
  if (std::fabs(miss(first)) <= close_enough) return true;

  std::unique_ptr<tuned_stream> best = choice.take_best();
  double last_log_lambda = best->mean_log_lambda();
  double last_miss = miss(*best);
  double slope = -assumed_size_slope;  // d log(bits) / d log(lambda)
  for (int attempt = 0; attempt < extra_tries; ++attempt) {
    const double log_lambda = lambda_steering::clamped(last_log_lambda - last_miss / slope);
    streams tried = code_held_input(choice, input, std::exp(log_lambda));
    if (tried.empty()) {
      // A try that memory cut short would leave a stream that depends on
      // how much memory there was: none is kept.
      choice.put_best(std::move(best));
      return false;
    }
    // The try's own choice of window size, by its cost, steers the next.
    const double lambda = std::exp(log_lambda);
    const tuned_stream* chosen = tried.front().get();
    for (const auto& stream : tried)
      if (stream->cost(lambda) < chosen->cost(lambda)) chosen = stream.get();
    const double chosen_miss = miss(*chosen);
    if (std::fabs(log_lambda - last_log_lambda) > 1e-6) {
      const double measured = (chosen_miss - last_miss) / (log_lambda - last_log_lambda);
      if (measured < 0) slope = measured;
    }
    last_log_lambda = log_lambda;
    last_miss = chosen_miss;
    for (auto& stream : tried)
      if (better(*stream, *best)) best = std::move(stream);
    if (std::fabs(miss(*best)) <= close_enough) break;
  }
  choice.put_best(std::move(best));
  return true;
}

}  // namespace zovik
