#include "coding/bit_reader.h"

namespace zovik {

void bit_reader::refill() {
  if (at_.load_word()) return;
  while (at_.valid < max_ensured) load_byte();
}

void bit_reader::load_byte() {
  std::uint8_t byte = last_byte_;
  if (at_.next != at_.end || fetch_chunk()) {
    byte = *at_.next++;
  } else {
    ++padding_bytes_;
  }
  at_.accumulator |= std::uint64_t{byte} << (64 - 8 - at_.valid);
  at_.valid += 8;
}

bool bit_reader::fetch_chunk() {
  if (ended_) return false;
  // A short read does not end the data: a pipe or a callback may deliver
  // less than asked. A read that brings nothing does, and so does a failed
  // one, after the bytes it still delivered.
  const std::size_t got = source_.read(buffer_, chunk_size);
  if (source_.failed()) {
    failed_ = true;
    ended_ = true;
  } else if (got == 0) {
    ended_ = true;
  }
  if (got == 0) return false;
  at_.next = buffer_;
  at_.end = buffer_ + got;
  bytes_obtained_ += got;
  last_byte_ = buffer_[got - 1];
  return true;
}

}  // namespace zovik
