#include "codec/tuned_encoder.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "codec/exact_logarithm.h"

namespace zovik {

namespace {

// How far (in octaves of lambda) the estimate of the lambda for the size
// may lie from the one it was judged at before it is judged again there.
constexpr double rejudge_distance = 1.0;
constexpr int most_judgings = 3;
// A size whose judged bits miss the target by more than this (log2 of the
// ratio, about 7%) is judged again at its own lambda for the size.
constexpr double rejudge_miss = 0.1;

}  // namespace

tuned_encoder::tuned_encoder(std::uint16_t sample_rate, const tuning& how, std::uint32_t declared_samples,
                             byte_sink& out, prediction_listener* listener)
    : header_{zk7_magic, 0, sample_rate, declared_samples, 0, 0},
      out_(out),
      lambda_(how.lambda),
      fixed_size_(how.window_size) {
  try {
    choice_.reset(new (std::nothrow) window_choice(how.window_size, listener, error_weighting{how.tune, sample_rate}, how.path));
    ok_ = choice_ != nullptr;
    if (follows_size() && ok_) {
      // At the caller's window size, or at 256 when it is chosen.
      const std::uint16_t n = how.window_size ? how.window_size : std::uint16_t{256};
      const double bits_per_sample = static_cast<double>(how.bit_rate) / std::max<double>(sample_rate, 1);
      size_.reset(how.bit_rate ? new (std::nothrow) size_target(n, bits_per_sample)
                               : new (std::nothrow) size_target(n));
      ok_ = size_ && size_->ok();
    }
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
}

tuned_encoder::~tuned_encoder() = default;

void tuned_encoder::feed(const std::uint8_t* samples, std::size_t count) {
  if (!ok_ || memory_ran_out_) return;
  fed_ += count;
  // With a fixed lambda and window size there is nothing to choose.
  if (!stream_ && !holds_input() && !start_coding(false)) return;
  if (!stream_) {
    const std::size_t taken = held_.hold(samples, count);
    samples += taken;
    count -= taken;
    if (!held_.whole()) {
      memory_ran_out_ = true;
      return;
    }
    if (!held_.full()) return;
    if (!start_coding(false)) return;
  }
  code(samples, count);
}

void tuned_encoder::code(const std::uint8_t* samples, std::size_t count) {
  while (count > 0) {
    std::size_t taken = count;
    if (size_) {
      // The stream codes a stretch before the historical encoder gets it,
      // and no stretch crosses one of its blocks: while it codes within
      // its block k, it has coded blocks 0..k-1, however the samples
      // arrive.
      const std::uint64_t n = size_->window_size();
      taken = std::min<std::uint64_t>(taken, n - coded_ % n);
    }
    stream_->code(samples, taken, size_.get());
    if (size_) size_->feed(samples, taken, count - taken);
    coded_ += taken;
    samples += taken;
    count -= taken;
  }
}

bool tuned_encoder::estimate_lambda(std::span<const std::uint8_t> held, double& log2_lambda) {
  // At the window size of the target, by the usual slope of the size
  // against lambda (then by the slope measured between judgings); when the
  // estimate is far from where it was judged, it is judged again there.
  const std::uint16_t at_size = size_->window_size();
  double slope = lambda_steering::size_slope;
  double last_log2 = 0;
  double last_miss = 0;
  for (int round = 0; round < most_judgings; ++round) {
    const window_choice::verdict found = choice_->judge(held, log2_lambda, size_.get(), at_size);
    if (found.out_of_memory) {
      memory_ran_out_ = true;
      return false;
    }
    if (found.bits == 0 || found.target_bits <= 0) return true;
    const double judged_at = log2_lambda;
    const double miss = exact_log2(static_cast<double>(found.bits) / found.target_bits);
    if (round > 0 && std::fabs(judged_at - last_log2) > 1e-6)
      slope = lambda_steering::believable_slope((miss - last_miss) / (judged_at - last_log2), slope);
    log2_lambda = lambda_steering::clamped(judged_at - miss / slope);
    if (std::fabs(log2_lambda - judged_at) <= rejudge_distance) return true;
    last_log2 = judged_at;
    last_miss = miss;
  }
  return true;
}

// The sizes weighed at the size aimed at, from the largest: each is judged
// at the lambda for the size that the size before it showed (the first at
// `log2_lambda`), as sizes differ by up to half their bits at one lambda
// and neighbours by little; a size whose bits there still miss the target
// by much is judged again at its own lambda for it, as the comparison
// would otherwise favour a size that spends far more. Each is then weighed
// by its error with the remaining miss priced at its lambda. The chosen
// size's stream starts from its own lambda for the size: more than the
// steering of a short input could make good lies between the sizes.
bool tuned_encoder::choose_at_size(std::span<const std::uint8_t> held, double log2_lambda,
                                   std::uint16_t& chosen, double& chosen_log2) {
  double least = 0;
  double own_log2 = log2_lambda;  // for the size, where the last size judged points
  for (const std::uint16_t n : choice_->sizes()) {
    double at = own_log2;
    window_choice::verdict found = choice_->judge(held, at, size_.get(), n);
    if (found.out_of_memory) {
      memory_ran_out_ = true;
      return false;
    }
    if (found.bits > 0 && found.target_bits > 0) {
      const double miss = exact_log2(static_cast<double>(found.bits) / found.target_bits);
      if (std::fabs(miss) > rejudge_miss) {
        at = lambda_steering::clamped(at - miss / lambda_steering::size_slope);
        found = choice_->judge(held, at, size_.get(), n);
        if (found.out_of_memory) {
          memory_ran_out_ = true;
          return false;
        }
      }
    }
    if (found.bits > 0 && found.target_bits > 0)
      own_log2 = lambda_steering::clamped(
          at - exact_log2(static_cast<double>(found.bits) / found.target_bits) / lambda_steering::size_slope);
    const double weighed = found.error + exact_exp2(at) * (static_cast<double>(found.bits) - found.target_bits);
    if (n == choice_->sizes().front() || weighed < least) {
      least = weighed;
      chosen = n;
      chosen_log2 = own_log2;
    }
  }
  return true;
}

bool tuned_encoder::start_coding(bool whole_input) {
  const std::span<const std::uint8_t> held(held_.samples());
  std::uint16_t n = fixed_size_;
  double first_log2 = follows_size() ? exact_log2(lambda_steering::starting_lambda) : exact_log2(lambda_);
  if (follows_size() && !estimate_lambda(held, first_log2)) return false;
  if (!n && follows_size()) {
    if (!choose_at_size(held, first_log2, n, first_log2)) return false;
  } else if (!n) {
    // Every size at the caller's lambda.
    const window_choice::verdict found = choice_->judge(held, first_log2, nullptr);
    if (found.out_of_memory) {
      memory_ran_out_ = true;
      return false;
    }
    n = found.window_size;
  }
  stream_ = choice_->make_stream(n, lambda_steering(first_log2, lambda_));
  if (!stream_) {
    memory_ran_out_ = true;
    return false;
  }
  header_.window_size = n;
  choice_->drop_other_models(n);
  // The end is known only for an input held whole: the header's length is
  // not trusted, so that the stream does not depend on whether the caller
  // declared it.
  if (size_ && whole_input) size_->expect(held.size());
  code(held.data(), held.size());
  // A whole input is released only once it is finished, as it may be coded
  // again.
  if (!whole_input) {
    held_.release();
    release();
  }
  return true;
}

void tuned_encoder::release() {
  released_ = true;
  // The bit writer hands its bytes over only when its buffer fills or it is
  // flushed, so the header goes first.
  header_failed_ = !write_stream_header(out_, header_);
  if (!header_failed_) release_failed_ = !stream_->release_bytes(out_);
  stream_->release_predictions();
}

bool tuned_encoder::finish() {
  if (!ok_ || memory_ran_out_) return false;
  if (!stream_ && !holds_input() && !start_coding(false)) return false;
  if (!stream_) {
    if (!start_coding(true)) return false;
    stream_->finish(size_.get());
    if (size_) {
      size_->finish();
      memory_ran_out_ = !retry_short_input(*choice_, held_, stream_, static_cast<double>(size_->bits()));
      if (memory_ran_out_) return false;
    }
    // The retry may have settled on another window size.
    header_.window_size = stream_->window_size();
    held_.release();
    release();
  } else {
    stream_->finish(size_.get());
  }
  return stream_->flush() && !failed();
}

bool tuned_encoder::failed() const {
  if (!ok_ || header_failed_ || release_failed_ || memory_ran_out_) return true;
  return stream_ && stream_->failed();
}

bool tuned_encoder::out_of_memory() const { return memory_ran_out_ || (stream_ && stream_->out_of_memory()); }

}  // namespace zovik
