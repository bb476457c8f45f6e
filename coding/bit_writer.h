// Bits into a byte sink, most significant first: the first bit written lands
// in bit 7 of the first byte, and a field of n bits goes out from its bit
// n-1 down to bit 0. The last byte is completed with 0 bits by `flush`.
//
//   accumulator (64 bits)       buffer (whole bytes)          sink
//   [ ... | pending bits ]  ->  [ b0 b1 b2 ... b4095 ]  ->  write(chunk)
//          `pending_` low bits
//
// Bits gather in the low end of the accumulator; every 32 of them move to
// the buffer as four bytes, and the buffer goes to the sink when it is full
// and on `flush`. Nothing reaches the sink before that, so whatever the
// caller writes straight to the sink before the first flush comes first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_stream.h"

namespace zovik {

class bit_writer {
 public:
  // Bytes gathered before they are handed to the sink in one write.
  static constexpr std::size_t chunk_size = 4096;

  explicit bit_writer(byte_sink& sink) : sink_(sink) {}
  // Flushes, so that an early return still leaves every bit in the sink.
  ~bit_writer() { flush(); }
  bit_writer(const bit_writer&) = delete;
  bit_writer& operator=(const bit_writer&) = delete;

  // Writes bits count-1 .. 0 of `value` (count 0..32); higher bits of the
  // value are ignored.
  void write(std::uint32_t value, int count) {
    const std::uint64_t low_bits = value & ((std::uint64_t{1} << count) - 1u);
    accumulator_ = accumulator_ << count | low_bits;
    pending_ += count;
    if (pending_ >= 32) spill_word();
  }

  // Completes a partial byte with 0 bits and hands everything buffered to
  // the sink; the next bit starts a fresh byte. A second flush writes
  // nothing. Returns false once a sink write has failed.
  bool flush();

  // True once the sink refused a write. The bytes of that write and all
  // later ones are dropped: a failed sink keeps failing.
  bool failed() const { return failed_; }

  // Bits written so far, flushed or not, the padding of flushes included.
  std::uint64_t bit_count() const { return bits_before_ + pending_ + 8 * static_cast<std::uint64_t>(used_); }

 private:
  // Moves the oldest 32 pending bits to the buffer as four bytes.
  void spill_word() {
    if (used_ + 4 > chunk_size) hand_over();
    // The accumulator's bits above the pending ones are old ones already
    // spilled; taking 32 bits from the pending end leaves them out.
    const auto word = static_cast<std::uint32_t>(accumulator_ >> (pending_ - 32));
    buffer_[used_] = static_cast<std::uint8_t>(word >> 24);
    buffer_[used_ + 1] = static_cast<std::uint8_t>(word >> 16);
    buffer_[used_ + 2] = static_cast<std::uint8_t>(word >> 8);
    buffer_[used_ + 3] = static_cast<std::uint8_t>(word);
    used_ += 4;
    pending_ -= 32;
  }
  // Sends the buffered bytes to the sink (unless it failed before) and
  // empties the buffer.
  void hand_over();

  byte_sink& sink_;
  std::uint64_t accumulator_ = 0;  // the last `pending_` bits written are its low bits
  int pending_ = 0;                // 0..31 between calls
  std::size_t used_ = 0;           // bytes of `buffer_` filled
  std::uint64_t bits_before_ = 0;  // bits handed over (or dropped after a failure)
  bool failed_ = false;
  std::uint8_t buffer_[chunk_size];
};

}  // namespace zovik
