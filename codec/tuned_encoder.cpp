#include "codec/tuned_encoder.h"

#include <algorithm>
#include <new>

namespace zovik {

tuned_encoder::tuned_encoder(std::uint16_t sample_rate, const tuning& how, std::uint32_t declared_samples,
                             byte_sink& out, prediction_listener* listener)
    : header_{zk7_magic, 0, sample_rate, declared_samples, 0, 0}, out_(out), lambda_(how.lambda) {
  try {
    const double first_lambda = follows_size() ? lambda_steering::starting_lambda : std::max(lambda_, 1e-9);
    const error_weighting weighting{how.tune, sample_rate};
    choice_.reset(
        new (std::nothrow) window_choice(how.window_size, lambda_steering(first_lambda, lambda_), listener, weighting));
    ok_ = choice_ && choice_->ok();
    if (follows_size() && ok_) {
      // At the caller's window size, or at 256 when it is chosen.
      size_.reset(new (std::nothrow) size_target(how.window_size ? how.window_size : std::uint16_t{256}));
      ok_ = size_ && size_->ok();
    }
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
}

tuned_encoder::~tuned_encoder() = default;

void tuned_encoder::feed(const std::uint8_t* samples, std::size_t count) {
  if (!ok_) return;
  // With a fixed lambda and window size there is nothing to choose; the
  // size-following mode holds the look-ahead in any case, to code a short
  // input again if it missed its size.
  if (!chosen_ && choice_->streams_left() == 1 && !follows_size()) choose();
  if (!chosen_ && follows_size()) look_ahead_samples_.hold(samples, count);
  while (count > 0) {
    std::size_t taken = count;
    if (!chosen_) taken = std::min<std::uint64_t>(taken, choice_->next_narrowing() - fed_);
    if (size_) {
      // The streams code a stretch before the historical encoder gets it,
      // and no stretch crosses one of its blocks: while they code within
      // its block k, it has coded blocks 0..k-1, however the samples
      // arrive.
      const std::uint64_t n = size_->window_size();
      taken = std::min<std::uint64_t>(taken, n - fed_ % n);
    }
    choice_->code(samples, taken, size_.get());
    if (size_) size_->feed(samples, taken);
    fed_ += taken;
    samples += taken;
    count -= taken;
    if (!chosen_ && fed_ >= choice_->next_narrowing() && choice_->narrow(lambda_)) choose();
  }
}

void tuned_encoder::choose() {
  choice_->keep_cheapest(1, lambda_);
  chosen_ = true;

  tuned_stream& chosen = choice_->best();
  header_.window_size = chosen.window_size();
  // The bit writer hands its bytes over only when its buffer fills or it is
  // flushed, so the header goes first.
  header_failed_ = !write_stream_header(out_, header_);
  if (!header_failed_) release_failed_ = !chosen.release_bytes(out_);
  chosen.release_predictions();
  look_ahead_samples_.release();
  choice_->drop_other_models();
}

bool tuned_encoder::finish() {
  if (!ok_) return false;
  choice_->finish(size_.get());
  if (!chosen_) {
    if (follows_size()) {
      // Without the whole input held, or with a retry that memory cut
      // short, the stream would depend on how much memory there was.
      memory_ran_out_ = !look_ahead_samples_.whole();
      if (memory_ran_out_) return false;
      choice_->keep_cheapest(1, lambda_);
      size_->finish();
      memory_ran_out_ = !retry_short_input(*choice_, look_ahead_samples_, static_cast<double>(size_->bits()));
      if (memory_ran_out_) return false;
    }
    choose();
  }
  return choice_->best().flush() && !failed();
}

bool tuned_encoder::failed() const {
  if (!ok_ || header_failed_ || release_failed_ || memory_ran_out_) return true;
  return choice_->failed();
}

bool tuned_encoder::out_of_memory() const { return memory_ran_out_ || (choice_ && choice_->out_of_memory()); }

std::uint64_t tuned_encoder::block_bits() const {
  const tuned_stream* best = choice_ ? choice_->best_or_null() : nullptr;
  return best ? best->bits() : 0;
}

}  // namespace zovik
