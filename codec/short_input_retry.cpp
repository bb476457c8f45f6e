#include "codec/short_input_retry.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "codec/exact_logarithm.h"

namespace zovik {

namespace {

// A short input is coded again when its size misses the target by more
// than near_enough (in log2 of the ratio, about 2.5%), at most three times,
// and no more once a try is within close_enough (about 1%); of the streams,
// those within near_enough compete on their error.
constexpr double close_enough = 0.0144;
constexpr double near_enough = 0.0356;
constexpr int extra_tries = 3;

}  // namespace

std::size_t held_input::hold(const std::uint8_t* samples, std::size_t count) {
  if (!whole_) return 0;
  count = std::min<std::size_t>(count, window_choice::look_ahead - samples_.size());
  try {
    samples_.insert(samples_.end(), samples, samples + count);
  } catch (const std::bad_alloc&) {
    whole_ = false;
    samples_ = {};
  }
  return count;
}

bool retry_short_input(window_choice& choice, const held_input& input, std::unique_ptr<tuned_stream>& best,
                       double target_bits) {
  if (best->blocks() == 0 || target_bits <= 0) return true;
  const auto miss = [target_bits](const tuned_stream& s) {
    return exact_log2(static_cast<double>(s.bits()) / target_bits);
  };
  const auto tier = [&miss](const tuned_stream& s) { return std::fabs(miss(s)) <= near_enough ? 0 : 1; };
  const auto better = [&](const tuned_stream& a, const tuned_stream& b) {
    if (tier(a) != tier(b)) return tier(a) < tier(b);
    if (tier(a) == 0) return a.error() < b.error();
    return std::fabs(miss(a)) < std::fabs(miss(b));
  };
  if (std::fabs(miss(*best)) <= near_enough) return true;

  const std::uint16_t n = best->window_size();
  double last_log2_lambda = best->mean_log2_lambda();
  double last_miss = miss(*best);
  double slope = lambda_steering::size_slope;  // d log(bits) / d log(lambda)
  // The nearest tries on either side of the target, once there are some:
  // the next try then lies between them.
  struct point {
    double log2_lambda;
    double miss;
  };
  point over{0, 0};
  point under{0, 0};
  const auto note = [&](double log2_lambda, double m) {
    if (m > 0 && (over.miss == 0 || m < over.miss)) over = {log2_lambda, m};
    if (m < 0 && (under.miss == 0 || m > under.miss)) under = {log2_lambda, m};
  };
  note(last_log2_lambda, last_miss);
  const auto code_whole = [&](std::uint16_t size, double log2_lambda) {
    std::unique_ptr<tuned_stream> tried =
        choice.make_stream(size, lambda_steering(log2_lambda, exact_exp2(log2_lambda)));
    if (!tried) return tried;
    tried->code(input.samples().data(), input.samples().size(), nullptr);
    tried->finish(nullptr);
    // A try that memory cut short would leave a stream that depends on how
    // much memory there was.
    if (tried->out_of_memory()) tried.reset();
    return tried;
  };
  for (int attempt = 0; attempt < extra_tries; ++attempt) {
    double log2_lambda = last_log2_lambda - last_miss / slope;
    if (over.miss > 0 && under.miss < 0)
      log2_lambda = over.log2_lambda + (under.log2_lambda - over.log2_lambda) * over.miss / (over.miss - under.miss);
    log2_lambda = lambda_steering::clamped(log2_lambda);
    // The last try's lambda again (held at the end of the range) would give
    // the same stream, and every later try the same again.
    if (attempt > 0 && log2_lambda == last_log2_lambda) break;
    std::unique_ptr<tuned_stream> tried = code_whole(n, log2_lambda);
    if (!tried) return false;
    const double tried_miss = miss(*tried);
    if (std::fabs(log2_lambda - last_log2_lambda) > 1e-6) {
      slope = lambda_steering::believable_slope((tried_miss - last_miss) / (log2_lambda - last_log2_lambda), slope);
    }
    last_log2_lambda = log2_lambda;
    last_miss = tried_miss;
    note(log2_lambda, tried_miss);
    if (better(*tried, *best)) best = std::move(tried);
    if (std::fabs(miss(*best)) <= close_enough) break;
  }
  // Some material cannot come near the size at the chosen window size at
  // any lambda; the other sizes are tried at the last lambda.
  if (std::fabs(miss(*best)) <= near_enough) return true;
  for (const std::uint16_t other : choice.sizes()) {
    if (other == n) continue;
    std::unique_ptr<tuned_stream> tried = code_whole(other, last_log2_lambda);
    if (!tried) return false;
    if (better(*tried, *best)) best = std::move(tried);
  }
  return true;
}

}  // namespace zovik
