#include "coding/bit_writer.h"

namespace zovik {

bool bit_writer::flush() {
  // Whole bytes first, then the partial one with its free low bits 0.
  while (pending_ > 0) {
    if (used_ == chunk_size) hand_over();
    const int shift = pending_ - 8;
    const std::uint64_t byte = shift >= 0 ? accumulator_ >> shift : accumulator_ << -shift;
    buffer_[used_++] = static_cast<std::uint8_t>(byte);
    pending_ = shift > 0 ? shift : 0;
  }
  hand_over();
  return !failed_;
}

void bit_writer::hand_over() {
  if (used_ == 0) return;
  if (!failed_ && !sink_.write(buffer_, used_)) failed_ = true;
  bits_before_ += 8 * static_cast<std::uint64_t>(used_);
  used_ = 0;
}

}  // namespace zovik
