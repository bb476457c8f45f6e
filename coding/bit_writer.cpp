#include "coding/bit_writer.h"

namespace zovik {

bool bit_writer::flush() {
  // Whole bytes first, then the partial one with its free low bits 0.
  while (at_.pending > 0) {
    if (at_.used == chunk_size) hand_over();
    const int shift = at_.pending - 8;
    const std::uint64_t byte = shift >= 0 ? at_.accumulator >> shift : at_.accumulator << -shift;
    buffer_[at_.used++] = static_cast<std::uint8_t>(byte);
    at_.pending = shift > 0 ? shift : 0;
  }
  hand_over();
  return !failed_;
}

void bit_writer::hand_over() {
  if (at_.used == 0) return;
  if (!failed_ && !sink_.write(buffer_, at_.used)) failed_ = true;
  bits_before_ += 8 * static_cast<std::uint64_t>(at_.used);
  at_.used = 0;
}

}  // namespace zovik
