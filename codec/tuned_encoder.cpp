#include "codec/tuned_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <span>

namespace zovik {

namespace {

// The trade-off the size-following mode starts from: about the historical
// encoder's size on speech at the window sizes it chooses among.
constexpr double starting_lambda = 3.0;
// How lambda follows the size: proportionally to the logarithm of the
// ratio of the bits so far to the target so far, and through its sum over
// the blocks, so that the ratio settles at 1 without lambda swinging.
constexpr double size_gain = 4.0;
constexpr double drift_gain = 0.05;
// Bits counted on both sides of that ratio, so that the first blocks of a
// stream do not throw lambda about.
constexpr double settling_bits = 4000;
// The historical rate assumed before the historical encoder has coded a
// block, in bits per sample, and for how many samples it counts.
constexpr double assumed_rate = 1.0;
constexpr double assumed_samples = 16;
constexpr double smallest_log_lambda = -4.0;  // lambda about 0.02
constexpr double largest_log_lambda = 6.0;    // lambda about 400

constexpr std::uint8_t silence = 128;

// A short input is coded again when its size misses the target by more
// than close_enough (in the logarithm of the ratio, about 1%), at most
// twice; of the tries, those within near_enough compete on their error.
constexpr double close_enough = 0.01;
constexpr double near_enough = 0.025;
constexpr int extra_tries = 2;
// How the bits of speech fall with lambda, d log(bits) / d log(lambda),
// for the first retry; the second measures it.
constexpr double assumed_size_slope = 0.25;

// The bytes of a stream while its window size is still open, then, once
// released, straight to the output.
class held_sink final : public byte_sink {
 public:
  bool write(const std::uint8_t* from, std::size_t count) override {
    if (target_) return target_->write(from, count);
    return held_.write(from, count);
  }
  bool release(byte_sink& target) {
    target_ = &target;
    return !held_.failed() && target.write(held_.bytes().data(), held_.bytes().size());
  }
  bool out_of_memory() const { return held_.failed(); }

 private:
  memory_sink held_;
  byte_sink* target_ = nullptr;
};

}  // namespace

struct tuned_encoder::candidate {
  // `fixed_lambda` below zero: lambda follows the size, from `lambda`.
  candidate(const decoder_model& model, double lambda, double fixed_lambda)
      : coder(model), writer(held), fixed_lambda(fixed_lambda), log_lambda(std::log(lambda)) {}

  tuned_block_encoder coder;
  held_sink held;
  bit_writer writer;
  // A full block waits for the next one to fill, which its choice weighs.
  std::array<std::uint8_t, max_window_size> waiting{};
  bool is_waiting = false;
  std::array<std::uint8_t, max_window_size> block{};
  std::size_t filled = 0;
  double fixed_lambda;
  double log_lambda;
  double drift = 0;
  double log_lambda_sum = 0;  // over the blocks coded
  std::uint64_t blocks = 0;
  std::uint64_t bits = 0;
  std::uint64_t samples = 0;  // in whole blocks
  double error = 0;
  memory_sink predictions;    // while the choice is open, when a listener wants them
};

tuned_encoder::tuned_encoder(std::uint16_t sample_rate, const tuning& how, std::uint32_t declared_samples,
                             byte_sink& out, prediction_listener* listener)
    : header_{zk7_magic, 0, sample_rate, declared_samples, 0, 0},
      out_(out),
      listener_(listener),
      lambda_(how.lambda) {
  try {
    fixed_window_ = how.window_size;
    make_candidates();
    if (lambda_ < 0 && ok_) make_reference(how.window_size ? how.window_size : std::uint16_t{256});
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
}

// The caller's window size, or every candidate size when it is left open.
std::span<const std::uint16_t> tuned_encoder::sizes_to_try() const {
  if (fixed_window_) return {&fixed_window_, 1};
  return candidate_sizes;
}

void tuned_encoder::make_candidates() {
  const double first_lambda = lambda_ < 0 ? starting_lambda : std::max(lambda_, 1e-9);
  const std::span<const std::uint16_t> sizes = sizes_to_try();
  candidates_.reserve(sizes.size());
  for (const std::uint16_t n : sizes) {
    std::unique_ptr<candidate> c = make_candidate(n, first_lambda, lambda_);
    if (!c) {
      ok_ = false;
      return;
    }
    candidates_.push_back(std::move(c));
  }
}

// The model of the decoder for window size n, made once and shared by every
// candidate of that size; null when memory ran out.
const decoder_model* tuned_encoder::model_for(std::uint16_t n) {
  for (const auto& model : models_)
    if (model->size() == n) return model.get();
  std::unique_ptr<decoder_model> model(new (std::nothrow) decoder_model(n));
  if (!model || !model->ok()) return nullptr;
  models_.push_back(std::move(model));
  return models_.back().get();
}

std::unique_ptr<tuned_encoder::candidate> tuned_encoder::make_candidate(std::uint16_t n, double lambda,
                                                                        double fixed_lambda) {
  const decoder_model* model = model_for(n);
  if (!model) return nullptr;
  return std::unique_ptr<candidate>(new (std::nothrow) candidate(*model, lambda, fixed_lambda));
}

void tuned_encoder::make_reference(std::uint16_t n) {
  reference_sink_.reset(new (std::nothrow) discarding_sink);
  if (reference_sink_) reference_writer_.reset(new (std::nothrow) bit_writer(*reference_sink_));
  if (reference_writer_) reference_.reset(new (std::nothrow) block_encoder(n));
  if (!reference_ || !reference_->ok()) {
    ok_ = false;
    return;
  }
  reference_batch_.resize(reference_->window_size());
}

tuned_encoder::~tuned_encoder() = default;

void tuned_encoder::feed(const std::uint8_t* samples, std::size_t count) {
  if (!ok_) return;
  // With a fixed lambda and window size there is nothing to choose; the
  // size-following mode holds the look-ahead in any case, to code a short
  // input again if it missed its size.
  if (!chosen_ && candidates_.size() == 1 && lambda_ >= 0) choose();
  if (!chosen_ && lambda_ < 0) keep(samples, count);
  while (count > 0) {
    std::size_t taken = count;
    if (!chosen_) taken = std::min<std::uint64_t>(taken, narrowings[stage_].samples - fed_);
    if (reference_) {
      // The candidates code a stretch before the historical encoder gets
      // it, and no stretch crosses one of its blocks: while they code
      // within its block k, it has coded blocks 0..k-1, however the
      // samples arrive.
      const std::uint64_t n = reference_->window_size();
      taken = std::min<std::uint64_t>(taken, n - fed_ % n);
    }
    code_candidates(samples, taken);
    if (reference_) feed_reference(samples, taken);
    fed_ += taken;
    samples += taken;
    count -= taken;
    if (!chosen_ && fed_ >= narrowings[stage_].samples) {
      if (narrowings[stage_].kept == 1) {
        choose();
      } else {
        keep_best(narrowings[stage_++].kept);
      }
    }
  }
}

void tuned_encoder::feed_reference(const std::uint8_t* samples, std::size_t count) {
  while (count > 0) {
    const std::size_t taken = std::min(count, reference_batch_.size() - reference_held_);
    std::copy_n(samples, taken, reference_batch_.data() + reference_held_);
    reference_held_ += taken;
    samples += taken;
    count -= taken;
    if (reference_held_ == reference_batch_.size()) {
      no_progress quiet;
      reference_->encode(reference_batch_.data(), reference_held_, *reference_writer_, quiet);
      reference_samples_ += reference_held_;
      reference_held_ = 0;
    }
  }
}

double tuned_encoder::target_bits(std::uint64_t samples) const {
  const double rate = (static_cast<double>(reference_writer_->bit_count()) + assumed_rate * assumed_samples) /
                      (static_cast<double>(reference_samples_) + assumed_samples);
  return rate * static_cast<double>(samples);
}

void tuned_encoder::code_candidates(const std::uint8_t* samples, std::size_t count) {
  for (auto& c : candidates_) code_into(*c, samples, count);
}

void tuned_encoder::code_into(candidate& c, const std::uint8_t* samples, std::size_t count) {
  const std::size_t n = c.coder.window_size();
  for (std::size_t i = 0; i < count;) {
    const std::size_t taken = std::min(count - i, n - c.filled);
    std::copy_n(samples + i, taken, c.block.data() + c.filled);
    c.filled += taken;
    i += taken;
    if (c.filled < n) break;
    c.filled = 0;
    if (c.is_waiting) code_block(c, c.block.data(), n);
    c.waiting = c.block;
    c.is_waiting = true;
  }
}

// Codes what the candidate still holds: the waiting block and a last
// partial one, completed with silence.
void tuned_encoder::finish_candidate(candidate& c) {
  const std::size_t n = c.coder.window_size();
  if (c.filled > 0) {
    const std::size_t real = c.filled;
    std::fill(c.block.begin() + static_cast<std::ptrdiff_t>(real), c.block.end(), silence);
    c.filled = 0;
    if (c.is_waiting) code_block(c, c.block.data(), n);
    c.waiting = c.block;
    code_block(c, nullptr, real);
  } else if (c.is_waiting) {
    code_block(c, nullptr, n);
  }
}

// Codes the candidate's waiting block, with `next` after it (or null), and
// hands over `real` of its decoded samples (fewer for a last block
// completed with silence).
void tuned_encoder::code_block(candidate& c, const std::uint8_t* next, std::size_t real) {
  const double lambda = c.fixed_lambda < 0 ? std::exp(c.log_lambda) : c.fixed_lambda;
  c.log_lambda_sum += std::log(std::max(lambda, 1e-9));
  ++c.blocks;
  const tuned_block_encoder::outcome result = c.coder.encode(c.waiting.data(), next, lambda, c.writer);
  c.is_waiting = false;
  c.bits += result.bits;
  c.error += result.squared_error;
  c.samples += c.coder.window_size();
  if (listener_) {
    if (chosen_) {
      listener_->predicted(c.coder.decoded(), real);
    } else {
      c.predictions.write(c.coder.decoded(), real);
    }
  }
  if (c.fixed_lambda < 0) follow_size(c);
}

void tuned_encoder::follow_size(candidate& c) const {
  const double excess = std::log((static_cast<double>(c.bits) + settling_bits) / (target_bits(c.samples) + settling_bits));
  c.drift += drift_gain * excess;
  c.log_lambda = std::clamp(std::log(starting_lambda) + size_gain * excess + c.drift, smallest_log_lambda,
                            largest_log_lambda);
}

// Keeps the `count` candidates with the least cost per sample so far, at
// one lambda for all (their mean in the size-following mode).
void tuned_encoder::keep_best(std::size_t count) {
  double log_sum = 0;
  for (const auto& c : candidates_) log_sum += c->log_lambda;
  const double lambda = lambda_ < 0 ? std::exp(log_sum / static_cast<double>(candidates_.size())) : lambda_;
  const auto cost = [lambda](const std::unique_ptr<candidate>& c) {
    if (c->samples == 0) return 0.0;
    return (c->error + lambda * static_cast<double>(c->bits)) / static_cast<double>(c->samples);
  };
  std::stable_sort(candidates_.begin(), candidates_.end(),
                   [&cost](const auto& a, const auto& b) { return cost(a) < cost(b); });
  if (candidates_.size() > count) candidates_.resize(count);
}

// Keeps the best candidate, writes the header and its held bytes.
void tuned_encoder::choose() {
  keep_best(1);
  chosen_ = true;

  candidate& c = *candidates_.front();
  header_.window_size = c.coder.window_size();
  // The bit writer hands its bytes over only when its buffer fills or it is
  // flushed, so the header goes first.
  header_failed_ = !write_stream_header(out_, header_);
  if (!header_failed_) release_failed_ = !c.held.release(out_);
  if (listener_ && !c.predictions.bytes().empty()) {
    listener_->predicted(c.predictions.bytes().data(), c.predictions.bytes().size());
  }
  c.predictions = memory_sink();
  kept_ = {};
  std::erase_if(models_, [&c](const auto& model) { return model->size() != c.coder.window_size(); });
}

bool tuned_encoder::finish() {
  if (!ok_) return false;
  for (auto& c : candidates_) finish_candidate(*c);
  if (!chosen_) {
    if (lambda_ < 0 && kept_whole_) {
      keep_best(1);
      finish_reference();
      code_again();
    }
    choose();
  }
  return candidates_.front()->writer.flush() && !failed();
}

void tuned_encoder::keep(const std::uint8_t* samples, std::size_t count) {
  if (!kept_whole_) return;
  // Beyond the look-ahead the window size is chosen and nothing is coded
  // again.
  count = std::min<std::size_t>(count, look_ahead - kept_.size());
  try {
    kept_.insert(kept_.end(), samples, samples + count);
  } catch (const std::bad_alloc&) {
    kept_whole_ = false;
    kept_ = {};
  }
}

void tuned_encoder::finish_reference() {
  if (reference_held_ == 0) return;
  no_progress quiet;
  reference_->encode(reference_batch_.data(), reference_held_, *reference_writer_, quiet);
  reference_samples_ += reference_held_;
  reference_held_ = 0;
}

// A short input, all of it held, whose stream missed the historical size by
// more than a little (lambda had too few blocks to settle) is coded again
// whole at fixed lambdas, each try with every window size: the first
// lambda estimated from the miss, the next by the secant through the last
// two tries, until one comes within 1%. Of all the streams so made the one
// kept is the one with the least error among those within 2.5% of the
// size, or else the nearest to it.
void tuned_encoder::code_again() {
  const double target = static_cast<double>(reference_writer_->bit_count());
  const candidate& first = *candidates_.front();
  if (first.blocks == 0 || target <= 0) return;
  const auto miss = [target](const candidate& c) { return std::log(static_cast<double>(c.bits) / target); };
  const auto tier = [&miss](const candidate& c) {
    const double away = std::fabs(miss(c));
    return away <= near_enough ? 0 : 1;
  };
  const auto better = [&](const candidate& a, const candidate& b) {
    if (tier(a) != tier(b)) return tier(a) < tier(b);
    if (tier(a) == 0) return a.error < b.error;
    return std::fabs(miss(a)) < std::fabs(miss(b));
  };
  if (std::fabs(miss(first)) <= close_enough) return;

  std::unique_ptr<candidate> best = std::move(candidates_.front());
  double last_log_lambda = best->log_lambda_sum / static_cast<double>(best->blocks);
  double last_miss = miss(*best);
  double slope = -assumed_size_slope;  // d log(bits) / d log(lambda)
  for (int attempt = 0; attempt < extra_tries; ++attempt) {
    const double log_lambda =
        std::clamp(last_log_lambda - last_miss / slope, smallest_log_lambda, largest_log_lambda);
    std::vector<std::unique_ptr<candidate>> tried = code_kept(std::exp(log_lambda));
    if (tried.empty()) break;
    // The try's own choice of window size, by its cost, steers the next.
    const double lambda = std::exp(log_lambda);
    const auto cost = [lambda](const candidate& c) { return c.error + lambda * static_cast<double>(c.bits); };
    const candidate* chosen = tried.front().get();
    for (const auto& c : tried)
      if (cost(*c) < cost(*chosen)) chosen = c.get();
    const double chosen_miss = miss(*chosen);
    if (std::fabs(log_lambda - last_log_lambda) > 1e-6) {
      const double measured = (chosen_miss - last_miss) / (log_lambda - last_log_lambda);
      if (measured < 0) slope = measured;
    }
    last_log_lambda = log_lambda;
    last_miss = chosen_miss;
    for (auto& c : tried)
      if (better(*c, *best)) best = std::move(c);
    if (std::fabs(miss(*best)) <= close_enough) break;
  }
  candidates_.front() = std::move(best);
}

// Codes the held input whole at a fixed lambda with each window size the
// encoder may use; empty when memory ran out.
std::vector<std::unique_ptr<tuned_encoder::candidate>> tuned_encoder::code_kept(double lambda) {
  const std::span<const std::uint16_t> sizes = sizes_to_try();
  std::vector<std::unique_ptr<candidate>> tried;
  tried.reserve(sizes.size());
  for (const std::uint16_t n : sizes) {
    std::unique_ptr<candidate> c = make_candidate(n, lambda, lambda);
    if (!c) return {};
    code_into(*c, kept_.data(), kept_.size());
    finish_candidate(*c);
    tried.push_back(std::move(c));
  }
  return tried;
}

bool tuned_encoder::failed() const {
  if (!ok_ || header_failed_ || release_failed_) return true;
  for (const auto& c : candidates_)
    if (c->writer.failed() || c->held.out_of_memory() || c->predictions.failed()) return true;
  return false;
}

bool tuned_encoder::out_of_memory() const {
  for (const auto& c : candidates_)
    if (c->held.out_of_memory() || c->predictions.failed()) return true;
  return false;
}

std::uint16_t tuned_encoder::window_size() const { return chosen_ ? header_.window_size : 0; }

std::uint64_t tuned_encoder::block_bits() const { return candidates_.empty() ? 0 : candidates_.front()->bits; }

}  // namespace zovik
