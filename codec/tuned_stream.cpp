/*
 * Cuts samples arriving in pieces of any length into whole blocks and codes each one block late,
 * so that its choice can weigh the block after it. Coded bytes and decoded samples gather in
 * memory until released, then pass straight on. When lambda is steered, the totals after each
 * block set it for the next.
 */
#include "codec/tuned_stream.h"

#include <algorithm>
#include <vector>

#include "codec/exact_logarithm.h"
#include "codec/sample_mapping.h"

namespace zovik {

bool tuned_stream::held_sink::write(const std::uint8_t* from, std::size_t count) {
  if (target_) return target_->write(from, count);
  return held_.write(from, count);
}

bool tuned_stream::held_sink::release(byte_sink& target) {
  target_ = &target;
  // Sends the held bytes ahead of any later write, which keeps the stream in order; if holding
  // them failed, nothing is sent.
  return !held_.failed() && target.write(held_.bytes().data(), held_.bytes().size());
}

void tuned_stream::code(const std::uint8_t* samples, std::size_t count, const size_target* size) {
  const std::size_t n = coder_.window_size();
  for (std::size_t i = 0; i < count;) {
    const std::size_t taken = std::min(count - i, n - filled_);
    std::copy_n(samples + i, taken, block_.data() + filled_);
    filled_ += taken;
    i += taken;
    if (filled_ < n) break;
    filled_ = 0;
    // With blocks of 256, feeding 600 samples codes the first block at sample 512, leaves the
    // second waiting and keeps 88 in `block_`.
    if (is_waiting_) code_waiting(block_.data(), n, size);
    waiting_ = block_;
    is_waiting_ = true;
  }
}

void tuned_stream::finish(const size_target* size) {
  const std::size_t n = coder_.window_size();
  if (filled_ > 0) {
    const std::size_t real = filled_;
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(real), block_.end(),
              static_cast<std::uint8_t>(sample_offset));
    filled_ = 0;
    // The waiting block weighs the padded block whole, silence included; only the real samples of
    // the padded one reach the listener.
    if (is_waiting_) code_waiting(block_.data(), n, size);
    waiting_ = block_;
    code_waiting(nullptr, real, size);
  } else if (is_waiting_) {
    code_waiting(nullptr, n, size);
  }
}

void tuned_stream::code_waiting(const std::uint8_t* next, std::size_t real, const size_target* size) {
  const double lambda = lambda_.lambda();
  // The floor keeps the logarithm finite when a fixed lambda is zero.
  log2_lambda_sum_ += lambda_.steered() ? lambda_.log2_lambda() : exact_log2(std::max(lambda, 1e-9));
  ++blocks_;
  const tuned_block_encoder::outcome result = coder_.encode(waiting_.data(), next, lambda, writer_);
  is_waiting_ = false;
  bits_ += result.bits;
  error_ += result.squared_error;
  samples_ += coder_.window_size();
  if (listener_) {
    if (predictions_released_) {
      listener_->predicted(coder_.decoded(), real);
    } else {
      predictions_.write(coder_.decoded(), real);
    }
  }
  if (lambda_.steered() && size) {
    const double floor_rate = static_cast<double>(coder_.least_block_bits()) / coder_.window_size();
    lambda_.steer(bits_, size->target_bits(samples_), samples_, coder_.window_size(),
                  size->steerable_bits(samples_, floor_rate));
  }
}

void tuned_stream::release_predictions() {
  const std::vector<std::uint8_t>& held = predictions_.bytes();
  if (listener_ && !held.empty()) listener_->predicted(held.data(), held.size());
  // Must follow the call above, as `held` refers to the bytes dropped here.
  predictions_ = memory_sink();
  predictions_released_ = true;
}

}  // namespace zovik
