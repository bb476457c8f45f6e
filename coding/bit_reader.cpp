#include "coding/bit_reader.h"

namespace zovik {

void bit_reader::refill() {
  if (end_ - next_ >= 8) {
    load_word();
    return;
  }
  while (valid_ <= 64 - 8) load_byte();
}

void bit_reader::load_byte() {
  std::uint8_t byte = last_byte_;
  if (next_ != end_ || fetch_chunk()) {
    byte = *next_++;
  } else {
    ++padding_bytes_;
  }
  accumulator_ |= std::uint64_t{byte} << (64 - 8 - valid_);
  valid_ += 8;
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
  next_ = buffer_;
  end_ = buffer_ + got;
  bytes_obtained_ += got;
  last_byte_ = buffer_[got - 1];
  return true;
}

}  // namespace zovik
