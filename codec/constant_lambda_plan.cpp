#include "codec/constant_lambda_plan.h"

#include <algorithm>
#include <cmath>

#include "codec/exact_logarithm.h"
#include "codec/size_following.h"

namespace zovik {

namespace {

// Between a lambda too small and one too large, the next lies at least
// this share of the way in from either, so that the bracket shrinks even
// where the size bends away from the straight line between them.
constexpr double least_step_in = 0.15;
// A bracket narrower than this (in octaves of lambda) splits no further:
// the sizes inside it differ by a few tokens.
constexpr double narrowest_bracket = 1.0 / 64;
// Before the lambda sought is bracketed, a step (in octaves) goes no
// further than this: where the size hardly moves with lambda the slope
// would send the next coding far past it.
constexpr double widest_step = 3.0;

}  // namespace

const constant_lambda_search::coding* constant_lambda_search::best() const {
  const coding* found = nullptr;
  for (const coding& c : tried_)
    if (!found || std::fabs(c.miss) < std::fabs(found->miss)) found = &c;
  return found;
}

double constant_lambda_search::best_lambda() const {
  const coding* found = best();
  return found ? exact_exp2(found->log2_lambda) : first_;
}

std::uint64_t constant_lambda_search::best_bytes() const {
  const coding* found = best();
  return found ? found->bytes : 0;
}

double constant_lambda_search::best_error() const {
  const coding* found = best();
  return found ? found->error : 0;
}

bool constant_lambda_search::met() const {
  const coding* found = best();
  return found && std::fabs(static_cast<double>(found->bytes) / target_ - 1) <= tolerance;
}

void constant_lambda_search::measured(double lambda, std::uint64_t bytes, double error) {
  const double log2_lambda = exact_log2(lambda);
  const double ratio = std::max(static_cast<double>(bytes), 1.0) / target_;
  tried_.push_back({log2_lambda, exact_log2(ratio), bytes, error});
}

std::optional<double> constant_lambda_search::next_lambda() const {
  if (tried_.empty()) return first_;
  if (met() || codings() >= most_codings) return std::nullopt;
  const double x = next_log2();
  // Nothing new to learn: a bound already coded, or a bracket too narrow.
  for (const coding& c : tried_)
    if (std::fabs(c.log2_lambda - x) < narrowest_bracket / 2) return std::nullopt;
  return exact_exp2(x);
}

// The lambdas found too small (the stream too large) and too large lie on
// either side of the one sought; once both are known the next is the
// secant's between the nearest of each, otherwise a step from the nearest
// coding by the slope between the two nearest (the usual slope with one).
double constant_lambda_search::next_log2() const {
  const coding* too_small = nullptr;
  const coding* too_large = nullptr;
  for (const coding& c : tried_) {
    if (c.miss > 0 && (!too_small || c.log2_lambda > too_small->log2_lambda)) too_small = &c;
    if (c.miss < 0 && (!too_large || c.log2_lambda < too_large->log2_lambda)) too_large = &c;
  }
  if (too_small && too_large) {
    const double width = too_large->log2_lambda - too_small->log2_lambda;
    // A size that does not fall with lambda here: the nearest stands.
    if (!(width > narrowest_bracket)) return best()->log2_lambda;
    // Where the size bends, the secant keeps landing on one side: after two
    // codings on the same side the bracket is halved instead.
    const std::size_t count = tried_.size();
    if (count >= 2 && (tried_[count - 1].miss > 0) == (tried_[count - 2].miss > 0))
      return too_small->log2_lambda + width / 2;
    const double secant = too_small->log2_lambda - too_small->miss * width / (too_large->miss - too_small->miss);
    return std::clamp(secant, too_small->log2_lambda + least_step_in * width,
                      too_large->log2_lambda - least_step_in * width);
  }
  const coding& nearest = *best();
  double slope = lambda_steering::size_slope;
  const coding* other = nullptr;
  for (const coding& c : tried_)
    if (&c != &nearest && (!other || std::fabs(c.miss) < std::fabs(other->miss))) other = &c;
  if (other && std::fabs(other->log2_lambda - nearest.log2_lambda) > narrowest_bracket)
    slope = lambda_steering::believable_slope(
        (other->miss - nearest.miss) / (other->log2_lambda - nearest.log2_lambda), slope);
  const double step = std::clamp(-nearest.miss / slope, -widest_step, widest_step);
  return lambda_steering::clamped(nearest.log2_lambda + step);
}

namespace {

// Lambda sought at window size `n` from `first`, where `made` (when not
// null) has been coded already.
std::optional<rate_plan> plan_at(double target, std::uint16_t n, double first, const code_whole_at& code,
                                 const whole_coding* made = nullptr) {
  constant_lambda_search search(target, first);
  if (made) search.measured(first, made->bytes, made->error);
  while (const std::optional<double> next = search.next_lambda()) {
    const std::optional<whole_coding> got = code(*next, n);
    if (!got) return std::nullopt;
    search.measured(*next, got->bytes, got->error);
  }
  return rate_plan{search.best_lambda(), n, search.best_bytes(), search.best_error(), search.met()};
}

double miss_of(const rate_plan& plan, double target) {
  return std::fabs(static_cast<double>(plan.bytes) / target - 1);
}

// Of two plans at different window sizes, the one that meets the size, or
// else the nearer; of two that meet it, the one with the less error, the
// bits each is off the size priced at its own lambda.
const rate_plan& better(const rate_plan& a, const rate_plan& b, double target) {
  if (a.met != b.met) return a.met ? a : b;
  if (!a.met) return miss_of(b, target) < miss_of(a, target) ? b : a;
  const auto weighed = [&](const rate_plan& p) {
    return p.error + p.lambda * 8 * (static_cast<double>(p.bytes) - target);
  };
  return weighed(b) < weighed(a) ? b : a;
}

}  // namespace

std::optional<rate_plan> plan_constant_lambda(std::uint32_t sample_rate, std::uint32_t bits_per_second,
                                              std::uint16_t window_size, const code_whole_at& code) {
  const std::uint16_t asked_size = window_size;
  const bool open = window_size == 0;
  const std::optional<whole_coding> steered = code(steered_to_the_rate, window_size);
  if (!steered) return std::nullopt;
  window_size = steered->window_size;
  const double seconds = static_cast<double>(steered->samples) / std::max<double>(sample_rate, 1);
  const double target = static_cast<double>(bits_per_second) / 8 * seconds;
  const double first = exact_exp2(lambda_steering::clamped(steered->mean_log2_lambda));
  // Nothing to aim at: an empty input, or a rate that leaves it no bytes.
  if (!(target >= 1)) return rate_plan{first, window_size, 0, 0, false};
  std::optional<rate_plan> found = plan_at(target, window_size, first, code);
  if (found && open) {
    const std::optional<whole_coding> chosen_there = code(found->lambda, 0);
    if (!chosen_there) return std::nullopt;
    if (chosen_there->window_size != found->window_size) {
      const std::optional<rate_plan> other =
          plan_at(target, chosen_there->window_size, found->lambda, code, &*chosen_there);
      if (!other) return std::nullopt;
      found = better(*found, *other, target);
    }
  }
  if (!found) return std::nullopt;
  // Where no fixed lambda meets the size (one window size's sizes stop
  // short of it, another's jump past it), the coding steered in one pass
  // may have come nearer: then it goes out.
  const rate_plan one_pass{steered_to_the_rate, asked_size, steered->bytes, steered->error, false};
  if (!found->met && miss_of(one_pass, target) < miss_of(*found, target)) return one_pass;
  return found;
}

}  // namespace zovik
