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
//
// An encoder's inner loop writes through a `cursor`, a copy of the
// accumulator and the buffer's fill held in the loop's own locals: the
// compiler keeps them in registers, where the writer's own fields would go
// back to memory at every byte stored into the buffer.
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

  // What the writer holds that is not yet in the buffer, and the buffer's fill.
  struct position {
    std::uint64_t accumulator = 0;  // the last `pending` bits written are its low bits
    int pending = 0;                // 0..31 between writes
    std::size_t used = 0;           // bytes of the buffer filled

    // Adds the bits; true when 32 or more are pending.
    bool put(std::uint32_t value, int count) {
      const std::uint64_t low_bits = value & ((std::uint64_t{1} << count) - 1u);
      accumulator = accumulator << count | low_bits;
      pending += count;
      return pending >= 32;
    }
    // Moves the oldest 32 pending bits to the buffer as four bytes; the
    // buffer has room for them.
    void spill_word(std::uint8_t* buffer) {
      // The accumulator's bits above the pending ones are old ones already
      // spilled; taking 32 bits from the pending end leaves them out.
      const auto word = static_cast<std::uint32_t>(accumulator >> (pending - 32));
      buffer[used] = static_cast<std::uint8_t>(word >> 24);
      buffer[used + 1] = static_cast<std::uint8_t>(word >> 16);
      buffer[used + 2] = static_cast<std::uint8_t>(word >> 8);
      buffer[used + 3] = static_cast<std::uint8_t>(word);
      used += 4;
      pending -= 32;
    }
  };

  // The position held apart for an inner loop (see the top of this file).
  // The writer itself is not used while a cursor on it lives; the cursor
  // hands the position back when it goes.
  class cursor {
   public:
    explicit cursor(bit_writer& writer) : writer_(writer), buffer_(writer.buffer_), at_(writer.at_) {}
    ~cursor() { writer_.at_ = at_; }
    cursor(const cursor&) = delete;
    cursor& operator=(const cursor&) = delete;

    // As bit_writer::write.
    void write(std::uint32_t value, int count) {
      if (!at_.put(value, count)) return;
      // A full buffer goes to the sink through a copy of the position, so
      // that the cursor's own never leaves the loop's locals.
      if (at_.used + 4 > chunk_size) at_ = writer_.handed_over(at_);
      at_.spill_word(buffer_);
    }

   private:
    bit_writer& writer_;
    std::uint8_t* buffer_;
    position at_;
  };

  // Writes bits count-1 .. 0 of `value` (count 0..32); higher bits of the
  // value are ignored.
  void write(std::uint32_t value, int count) {
    if (!at_.put(value, count)) return;
    if (at_.used + 4 > chunk_size) hand_over();
    at_.spill_word(buffer_);
  }

  // Completes a partial byte with 0 bits and hands everything buffered to
  // the sink; the next bit starts a fresh byte. A second flush writes
  // nothing. Returns false once a sink write has failed.
  bool flush();

  // True once the sink refused a write. The bytes of that write and all
  // later ones are dropped: a failed sink keeps failing.
  bool failed() const { return failed_; }

  // Bits written so far, flushed or not, the padding of flushes included.
  std::uint64_t bit_count() const {
    return bits_before_ + static_cast<std::uint64_t>(at_.pending) + 8 * static_cast<std::uint64_t>(at_.used);
  }

 private:
  // Sends the buffered bytes to the sink (unless it failed before) and
  // empties the buffer.
  void hand_over();
  // `from` with its buffer handed over: a cursor's slow path.
  position handed_over(const position& from) {
    at_ = from;
    hand_over();
    return at_;
  }

  byte_sink& sink_;
  position at_;
  std::uint64_t bits_before_ = 0;  // bits handed over (or dropped after a failure)
  bool failed_ = false;
  std::uint8_t buffer_[chunk_size];
};

}  // namespace zovik
