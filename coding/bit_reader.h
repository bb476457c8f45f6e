// Bits from a byte source, in the order bit_writer writes them.
//
//   source  ->  buffer (whole bytes)  ->  accumulator (64 bits)
//   read(chunk)  [ ... next_ ... end_ )    [ valid bits | 0 ... 0 ]
//                                            `valid_` high bits
//
// The next bit to deliver is always bit 63 of the accumulator; the bits
// below the valid ones are 0. The reader takes bytes from the source in
// chunks and into the accumulator well before their bits are asked for:
// reading ahead changes nothing the caller sees, because the end of the
// stream is judged by the bits consumed, never by the bytes fetched.
//
// The end of the stream. The decoder reads its blocks one ahead and drops
// the block whose bits ran past the last byte of the stream, so `past_end`
// turns true exactly when a bit beyond the last byte has been consumed, and
// not when the last bit itself is taken. Past the end the reader goes on
// delivering the bits of the last byte obtained, over and over (0 bits when
// there was none), so a decoder never stops in the middle of a block.
// A failed read ends the data just as the end of the source does; `failed`
// tells the two apart.
//
// A decoder's inner loop reads through a `cursor`: a copy of the position
// held in the loop's own locals, which the compiler keeps in registers,
// where the reader's fields would go back to memory around every call the
// loop might make.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "common/byte_stream.h"

namespace zovik {

class bit_reader {
 public:
  // Bytes asked of the source in one read: many, since each read of a file
  // costs a call to the system. The reader is too large for a small
  // thread's stack.
  static constexpr std::size_t chunk_size = 1 << 16;
  // The most bits `ensure` can promise.
  static constexpr int max_ensured = 56;
  // The most valid bits the accumulator holds: one short of its width.
  static constexpr int max_valid = 63;

  // Reads nothing yet: the first byte is fetched when a bit is wanted.
  explicit bit_reader(byte_source& source) : source_(source) {}
  bit_reader(const bit_reader&) = delete;
  bit_reader& operator=(const bit_reader&) = delete;

  // Where the reader stands: the accumulator and the unread part of the
  // buffer.
  struct position {
    std::uint64_t accumulator = 0;
    int valid = 0;  // 0..max_valid
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;

    // The fast path of table-driven decoders: `ensure` once, then any
    // peeks and skips of at most that many bits in all.
    //
    // The next `count` (1..32, at most the bits ensured) bits, not consumed.
    std::uint32_t peek(int count) const { return static_cast<std::uint32_t>(accumulator >> (64 - count)); }
    // Consumes `count` (0..the bits ensured) bits.
    void skip(int count) {
      accumulator <<= count;
      valid -= count;
    }
    // Tops the accumulator up to 56..63 valid bits from eight bytes of the
    // buffer, when it holds them. Only whole bytes count; the bits of a byte
    // that did not fit all in are cleared again and loaded by the next
    // refill. Valid bits stay below 64, so no shift here reaches the width
    // of the accumulator.
    bool load_word() {
      if (end - next < 8) return false;
      std::uint64_t word = 0;
      for (int k = 0; k < 8; ++k) word = word << 8 | next[k];
      const int taken = (max_valid - valid) / 8;
      accumulator |= word >> valid;
      valid += 8 * taken;
      next += taken;
      accumulator &= ~std::uint64_t{0} << (64 - valid);
      return true;
    }
  };

  // The position held apart for an inner loop (see the top of this file).
  // The reader itself is not used while a cursor on it lives; the cursor
  // hands the position back when it goes.
  class cursor {
   public:
    explicit cursor(bit_reader& reader) : reader_(reader), at_(reader.at_) {}
    ~cursor() { reader_.at_ = at_; }
    cursor(const cursor&) = delete;
    cursor& operator=(const cursor&) = delete;

    // Makes at least `count` (0..max_ensured) bits available to peek.
    void ensure(int count) {
      if (at_.valid >= count || at_.load_word()) return;
      // A copy goes to the reader, so that the cursor's own position never
      // leaves the loop's locals.
      at_ = reader_.refilled(at_);
    }
    std::uint32_t peek(int count) const { return at_.peek(count); }
    void skip(int count) { at_.skip(count); }

   private:
    bit_reader& reader_;
    position at_;
  };

  // The next `count` bits (0..32), the first one most significant.
  std::uint32_t read(int count) {
    assert(count >= 0 && count <= 32);
    if (count == 0) return 0;
    ensure(count);
    const std::uint32_t bits = peek(count);
    skip(count);
    return bits;
  }

  // The same fast path as a cursor's, on the reader's own position.
  void ensure(int count) {
    if (at_.valid < count && !at_.load_word()) refill();
  }
  std::uint32_t peek(int count) const { return at_.peek(count); }
  void skip(int count) { at_.skip(count); }

  // True once a bit beyond the last byte of the data has been consumed.
  bool past_end() const { return 8 * padding_bytes_ > static_cast<std::uint64_t>(at_.valid); }
  // True when the data ended because a read failed rather than at the end
  // of the source.
  bool failed() const { return failed_; }
  // Bits consumed so far, those past the end included.
  std::uint64_t bits_consumed() const {
    const std::uint64_t loaded = bytes_obtained_ - static_cast<std::uint64_t>(at_.end - at_.next) + padding_bytes_;
    return 8 * loaded - static_cast<std::uint64_t>(at_.valid);
  }

 private:
  // Fills the accumulator to at least max_ensured valid bits.
  void refill();
  // `from` refilled: a cursor's slow path.
  position refilled(const position& from) {
    at_ = from;
    refill();
    return at_;
  }
  // One byte: from the buffer, a fresh chunk of the source, or the
  // padding past the end.
  void load_byte();
  // Refills the buffer; false when the source has no more.
  bool fetch_chunk();

  byte_source& source_;
  position at_{0, 0, buffer_, buffer_};
  std::uint64_t bytes_obtained_ = 0;  // from the source, in all
  std::uint64_t padding_bytes_ = 0;   // loaded past the end; they follow all real bytes
  std::uint8_t last_byte_ = 0;        // repeated past the end
  bool ended_ = false;
  bool failed_ = false;
  std::uint8_t buffer_[chunk_size];
};

}  // namespace zovik
