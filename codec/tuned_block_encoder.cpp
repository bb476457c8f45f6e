#include "codec/tuned_block_encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "codec/quantise.h"
#include "codec/residue_price.h"
#include "codec/sample_mapping.h"
#include "coding/block_coding.h"
#include "coding/tokens.h"

namespace zovik {

namespace {

// Changes whose dequantised step (change * 8) fits the decoder's 16 bits.
constexpr std::int32_t smallest_change = -4096;
constexpr std::int32_t largest_change = 4095;
// How fast the learnt rounding error follows new blocks.
constexpr float rounding_rate = 1.0f / 16;
// The decoder's samples sit where its rounding down lands: a value in
// [s - 128, s - 127) becomes the sample s, so the target is the middle.
constexpr float sample_centre = 127.5f;
constexpr double infinite_cost = std::numeric_limits<double>::infinity();

std::int32_t steps_of(fixed coefficient) { return asr(coefficient.raw, 3); }

// The nearest whole number of steps to x, kept inside the changes a
// block can carry, with room for one step either side.
std::int32_t nearest_change(double x) {
  x = std::clamp(x, double{smallest_change + 1}, double{largest_change - 1});
  const auto whole = static_cast<std::int32_t>(x);  // toward zero
  const double rest = x - whole;
  return whole + (rest >= 0.5) - (rest <= -0.5);
}

}  // namespace

tuned_block_encoder::tuned_block_encoder(const decoder_model& model, const error_weighting& weighting)
    : model_(model), project_columns_(projection_for(model.path())), costs_(model.size()) {
  const band_bounds bounds = bounds_of(model.size());
  for (int i = 0; i < model.size(); ++i) {
    bands_[i] = static_cast<std::uint8_t>(band_at(bounds, i));
    error_weight_[i] = model.weight(i);
  }
  if (weighting.tune == tune_for::perceptual) masking_.emplace(model.size(), weighting.sample_rate);
}

// Unweighted, the squared error a step of each coefficient leaves in the
// samples; weighted, that times how audible the error is in this block.
void tuned_block_encoder::set_error_weights() {
  if (!masking_) return;
  const int n = window_size();
  float energy[max_window_size] = {};
  for (int i = 0; i < n; ++i) energy[i] = model_.weight(i);
  masking_->weigh(targets_.data(), energy, error_weight_.data());
  for (int i = 0; i < n; ++i) error_weight_[i] *= energy[i];
}

// The coefficients, in quantiser steps, whose ideal inverse is nearest to
// the wanted samples of `samples`.
void tuned_block_encoder::project(const std::uint8_t* samples, std::array<float, max_window_size>& targets) const {
  const int n = window_size();
  float wanted_samples[max_window_size] = {};
  for (int k = 0; k < n; ++k) wanted_samples[k] = static_cast<float>(samples[k]) - sample_centre - rounding_[k];
  // The projection onto each row, summed by sample so that the sums run
  // along contiguous columns.
  float projection[max_window_size] = {};
  project_columns_(model_.column(0), wanted_samples, n, projection);
  for (int i = 0; i < n; ++i) targets[i] = projection[i] / model_.weight(i);
}

void tuned_block_encoder::set_targets(const std::uint8_t* samples, const std::uint8_t* next) {
  const int n = window_size();
  const bool known = has_next_ && std::equal(samples, samples + n, next_samples_.begin());
  if (known) {
    targets_ = next_targets_;
  } else {
    project(samples, targets_);
  }
  has_next_ = next != nullptr;
  if (has_next_) {
    std::copy_n(next, n, next_samples_.begin());
    project(next, next_targets_);
  }
  for (int i = 0; i < n; ++i) wanted_[i] = targets_[i] - static_cast<float>(steps_of(running_[i]));
}


void tuned_block_encoder::set_prices(double lambda) {
  if (lambda == priced_lambda_) return;
  priced_lambda_ = lambda;
  for (int b = 0; b < 3; ++b) {
    const code_entry* codebook = codebook_of(static_cast<band>(b));
    for (int v = 0; v < escape_symbol; ++v) literal_price_[b][v] = lambda * token_bits::literal(codebook, v);
  }
}

double tuned_block_encoder::value_price(int i, std::int32_t change) const {
  const auto value = static_cast<std::uint32_t>(zero_symbol + change);
  if (value < escape_symbol) return literal_price_[bands_[i]][value];
  return priced_lambda_ * costs_.value_bits(i, change);
}

// What coefficient i at `steps` will cost in the next block, as if that
// block could change it alone: unchanged, or at the nearest step to its
// target or one either side. Zeros are priced at nothing there, as runs
// and end tokens mostly carry them; its error weighs as this block's does.
double tuned_block_encoder::next_cost(int i, std::int32_t steps) const {
  const double weight = error_weight_[i];
  const double wanted = next_targets_[i] - static_cast<float>(steps);
  double best = weight * wanted * wanted;
  const std::int32_t nearest = nearest_change(wanted);
  for (const std::int32_t change : {nearest - 1, nearest, nearest + 1}) {
    if (change == 0) continue;
    const double miss = wanted - change;
    best = std::min(best, weight * miss * miss + value_price(i, change));
  }
  return ahead_weight_ * best;
}

void tuned_block_encoder::search_tokens(double lambda) {
  const int n = window_size();
  set_prices(lambda);
  const bool ahead = has_next_;
  // unchanged[i]: the cost of leaving coefficients 0..i-1 as they are.
  double unchanged[max_window_size + 4];
  unchanged[0] = 0;
  for (int i = 0; i < n; ++i) {
    unchanged[i + 1] = unchanged[i] + double{error_weight_[i]} * wanted_[i] * wanted_[i];
    if (ahead) unchanged[i + 1] += next_cost(i, steps_of(running_[i]));
  }
  for (int i = n + 1; i < n + 4; ++i) unchanged[i] = 0;  // read by the last runs tried at once, unused
  // Three more than the longest run, for the last four lengths tried at once.
  double run_price[run_values + 4] = {};
  for (int zeros = 1; zeros <= run_values; ++zeros) run_price[zeros] = lambda * token_bits::run_code(zeros);

  // Bounds that end a try early only where it cannot win: every price,
  // error and look-ahead cost is at least zero, sums of them only grow, and
  // a choice must cost strictly less than the best so far.
  double least_run_price = infinite_cost;
  for (int zeros = 1; zeros <= run_values; ++zeros) least_run_price = std::min(least_run_price, run_price[zeros]);
  // The ends j a run from i can reach (i+1 up to i+run_values) that could
  // still hold the least cost_[j] for some i, from the farthest: their
  // costs rise along the queue, so its head holds the least.
  int ends[max_window_size + 1];
  int head = 0;
  int tail = 0;

  cost_[n] = 0;
  for (int i = n - 1; i >= 0; --i) {
    const double weight = error_weight_[i];
    const double wanted = wanted_[i];
    const std::int32_t steps = steps_of(running_[i]);
    const std::int32_t nearest = nearest_change(wanted);
    // Left as it is: a zero literal, the end token, or a run token and what
    // follows it; all cost the stretch's unchanged error.
    token unchanged_token{token::value, 0, 0};
    double unchanged_cost = unchanged[i + 1] - unchanged[i] + value_price(i, 0) + cost_[i + 1];
    const double escape = lambda * costs_.escape_bits(i) - unchanged[i];
    const double end_cost = escape + lambda * end_marker.length + unchanged[n];
    if (end_cost < unchanged_cost) {
      unchanged_cost = end_cost;
      unchanged_token = {token::end, 0, 0};
    }
    const double run_start = escape + lambda * run_marker.length;
    const double cheapest_start = run_start + least_run_price;
    const int longest = std::min(n - i, run_values);
    while (tail > head && cost_[ends[tail - 1]] >= cost_[i + 1]) --tail;
    ends[tail++] = i + 1;
    while (ends[head] > i + longest) ++head;
    const double least_end = cost_[ends[head]];
    // Four lengths at a time, tried in order. The unchanged error only
    // grows with the run: once even the cheapest run to the first of them
    // costs as much, no longer one can win (nor could any of the four
    // after a length that would have stopped a one-by-one search).
    for (int from = 1; from <= longest; from += 4) {
      if (cheapest_start + unchanged[i + from] + least_end >= unchanged_cost) break;
      double costs[4];
      for (int k = 0; k < 4; ++k)
        costs[k] = run_start + run_price[from + k] + unchanged[i + from + k] + cost_[i + from + k];
      const int last = std::min(4, longest - from + 1);
      if (last == 4 && std::min(std::min(costs[0], costs[1]), std::min(costs[2], costs[3])) >= unchanged_cost) continue;
      for (int k = 0; k < last; ++k) {
        if (costs[k] < unchanged_cost) {
          unchanged_cost = costs[k];
          unchanged_token = {token::run, static_cast<std::uint8_t>(from + k), 0};
        }
      }
    }
    // Coefficient i changed: the nearest step to its target or one either
    // side; a change wins only if it costs less than leaving it.
    token changed{token::value, 0, 0};
    double changed_cost = infinite_cost;
    for (const std::int32_t change : {nearest - 1, nearest, nearest + 1}) {
      if (change == 0) continue;
      const double miss = wanted - change;
      double cost = weight * miss * miss + value_price(i, change) + cost_[i + 1];
      if (ahead) {
        if (cost >= changed_cost || cost >= unchanged_cost) continue;
        cost += next_cost(i, steps + change);
      }
      if (cost < changed_cost) {
        changed_cost = cost;
        changed.change = static_cast<std::int16_t>(change);
      }
    }
    if (i == 0) unchanged_first_ = unchanged_token;
    const bool change_it = changed_cost < unchanged_cost;
    const token best = change_it ? changed : unchanged_token;
    const double best_cost = change_it ? changed_cost : unchanged_cost;
    cost_[i] = best_cost;
    choice_[i] = best;
  }
}

int tuned_block_encoder::after(int i, const token& t) const {
  switch (t.what) {
    case token::value: return i + 1;
    case token::run: return i + t.zeros;
    case token::end: break;
  }
  return window_size();
}

int tuned_block_encoder::bits_of(int i, const token& t) const {
  switch (t.what) {
    case token::value: return costs_.value_bits(i, t.change);
    case token::run: return costs_.run_bits(i, t.zeros);
    case token::end: break;
  }
  return costs_.end_bits(i);
}

std::uint32_t tuned_block_encoder::changes_with_first(const token& first, changes& out) const {
  const int next = after(0, first);
  for (int k = 0; k < next; ++k) out[k] = 0;
  if (first.what == token::value) out[0] = first.change;
  return static_cast<std::uint32_t>(bits_of(0, first)) + changes_from(next, out);
}

void tuned_block_encoder::write(const token& first, bit_writer& out) const {
  const int n = window_size();
  token t = first;
  for (int i = 0; i < n;) {
    const code_entry* codebook = costs_.codebook_at(i);
    switch (t.what) {
      case token::value: put_value(out, codebook, static_cast<std::int16_t>(no_change + t.change)); break;
      case token::run: put_run_token(out, codebook, t.zeros - 1); break;
      case token::end: put_end_token(out, codebook); break;
    }
    i = after(i, t);
    if (i < n) t = choice_[i];
  }
}

// Sets trial `t` to the running coefficients moved by `change`.
void tuned_block_encoder::set_trial(int t, const changes& change) {
  const int n = window_size();
  fixed* trial = trial_.data() + static_cast<std::size_t>(t) * n;
  for (int i = 0; i < n; ++i)
    trial[i].raw = wrap_add(running_[i].raw, dequantised_step(static_cast<std::int16_t>(no_change + change[i])));
}

// The squared error of the decoder's exact samples for trial t.
double tuned_block_encoder::trial_error(int t, const std::uint8_t* samples) const {
  const int n = window_size();
  const fixed* values = values_.data() + static_cast<std::size_t>(t) * n;
  std::int64_t sum = 0;
  for (int k = 0; k < n; ++k) {
    const int d = int{fixed_to_sample(values[k])} - int{samples[k]};
    sum += d * d;
  }
  return static_cast<double>(sum);
}

tuned_block_encoder::outcome tuned_block_encoder::encode(const std::uint8_t* samples, const std::uint8_t* next,
                                                         double lambda, bit_writer& out) {
  const int n = window_size();
  if (is_pause(samples, n)) lambda /= pause_lambda_divisor;
  ahead_weight_ = look_ahead_weight(lambda);
  set_targets(samples, next);
  set_error_weights();
  search_tokens(lambda);

  // Trial 0 is the search's own choice. The others send the first
  // coefficient as a value near its target and code the rest as the search
  // would from the second coefficient on; all are weighed on the decoder's
  // exact output, which the transform gives for all of them in one batch.
  // That error is counted unweighted whatever the tuning: the first
  // coefficient, in which the trials differ, always weighs 1.
  token firsts[trials];
  std::uint32_t bits[trials];
  changes change;
  firsts[0] = choice_[0];
  bits[0] = changes_with_first(firsts[0], change);
  set_trial(0, change);
  int count = 1;
  // The best block that leaves the first coefficient as it is, when the
  // search changed it: the exact output may show that the change buys
  // nothing.
  bool unchanged_literal = false;  // that block is the first coefficient as a zero literal
  if (firsts[0].what == token::value && firsts[0].change != 0) {
    unchanged_literal = unchanged_first_.what == token::value;
    firsts[count] = unchanged_first_;
    bits[count] = changes_with_first(unchanged_first_, change);
    set_trial(count, change);
    ++count;
  }
  const std::uint32_t tail_bits = changes_from(1, change);
  const std::int32_t centre =
      firsts[0].what == token::value ? firsts[0].change : nearest_change(wanted_[0]);
  for (int step = -first_reach; step <= first_reach; ++step) {
    const std::int32_t candidate = std::clamp(centre + step, smallest_change, largest_change);
    if (firsts[0].what == token::value && candidate == firsts[0].change) continue;
    if (candidate == 0 && unchanged_literal) continue;
    change[0] = candidate;
    firsts[count] = {token::value, 0, static_cast<std::int16_t>(candidate)};
    bits[count] = tail_bits + static_cast<std::uint32_t>(costs_.value_bits(0, candidate));
    set_trial(count, change);
    ++count;
  }
  const int searched = count;
  if (is_pause(samples, n)) count = add_pause_trials(samples, count, firsts, bits);
  model_.inverse_batch(trial_.data(), values_.data(), static_cast<std::size_t>(count));

  int chosen = 0;
  double chosen_error = trial_error(0, samples);
  double best = chosen_error + lambda * bits[0];
  for (int t = 1; t < count; ++t) {
    const double error = trial_error(t, samples);
    if (error + lambda * bits[t] < best) {
      best = error + lambda * bits[t];
      chosen = t;
      chosen_error = error;
    }
  }

  if (chosen < searched) {
    write(firsts[chosen], out);
  } else {
    encode_block(out, cleared_rows_[chosen - searched].data(), window_size());
  }
  const std::size_t offset = static_cast<std::size_t>(chosen) * n;
  std::copy_n(trial_.data() + offset, n, running_.data());
  std::copy_n(values_.data() + offset, n, decoded_values_.data());
  for (int k = 0; k < n; ++k) decoded_[k] = fixed_to_sample(decoded_values_[k]);
  learn_rounding();
  return {bits[chosen], chosen_error};
}

// In a pause, the block with every coefficient but the first brought back
// to zero, which decodes as constant samples, and the first within two
// steps either way of what gives the samples' mean; coded by the
// historical rules. The learnt rounding is left out of that aim: it follows
// blocks with many coefficients, and a cleared one has none.
int tuned_block_encoder::add_pause_trials(const std::uint8_t* samples, int count, token* firsts,
                                          std::uint32_t* bits) {
  const int n = window_size();
  changes change{};
  for (int i = 1; i < n; ++i) change[i] = std::clamp(-steps_of(running_[i]), smallest_change, largest_change);
  double sum = 0;
  double reach = 0;  // of one step of the first coefficient, summed over the samples
  for (int k = 0; k < n; ++k) {
    sum += samples[k];
    reach += model_.basis(0)[k];
  }
  const double level = (sum / n - sample_centre) * reach / model_.weight(0);
  const std::int32_t centre = nearest_change(level - steps_of(running_[0]));
  for (int step = -first_reach; step <= first_reach; ++step) {
    change[0] = std::clamp(centre + step, smallest_change, largest_change);
    std::array<std::int16_t, max_window_size>& row = cleared_rows_[step + first_reach];
    for (int i = 0; i < n; ++i) row[i] = static_cast<std::int16_t>(no_change + change[i]);
    firsts[count] = {};
    bits[count] = row_bits(row.data());
    set_trial(count, change);
    ++count;
  }
  return count;
}

std::uint32_t tuned_block_encoder::row_bits(const std::int16_t* row) {
  const std::uint64_t before = counter_.bit_count();
  encode_block(counter_, row, window_size());
  return static_cast<std::uint32_t>(counter_.bit_count() - before);
}

std::uint32_t tuned_block_encoder::changes_from(int from, changes& out) const {
  std::uint32_t bits = 0;
  const int n = window_size();
  for (int i = from; i < n;) {
    const token& t = choice_[i];
    bits += static_cast<std::uint32_t>(bits_of(i, t));
    const int next = after(i, t);
    for (int k = i; k < next; ++k) out[k] = 0;
    if (t.what == token::value) out[i] = t.change;
    i = next;
  }
  return bits;
}

// What the decoder's fixed-point inverse made of this block beyond the ideal
// inverse of the same coefficients, followed per sample position: the fast
// inverse rounds in a fixed pattern, the direct one low by about a
// sixteenth of a step per coefficient that is not zero.
void tuned_block_encoder::learn_rounding() {
  const int n = window_size();
  float ideal[max_window_size] = {};
  for (int i = 0; i < n; ++i) {
    const auto steps = static_cast<float>(steps_of(running_[i]));
    if (steps == 0) continue;
    const float* row = model_.basis(i);
    for (int k = 0; k < n; ++k) ideal[k] += steps * row[k];
  }
  for (int k = 0; k < n; ++k) {
    const float error = static_cast<float>(decoded_values_[k].raw) / 8 - ideal[k];
    rounding_[k] += rounding_rate * (error - rounding_[k]);
  }
}

}  // namespace zovik
