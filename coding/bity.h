// The bit file: a bit stream on top of an open byte stream.
//
// Bits move most significant first: the first bit written lands in bit 7 of
// the first byte, and a field of n bits goes out from its bit n-1 down to
// bit 0. The class keeps no buffer beyond the one byte in `current`; every
// byte passes through a single one-byte transfer of the stream, whose own
// buffer does the rest.
//
// Reading never fetches a byte before one of its bits is asked for. The
// decoder learns that the compressed stream is over from the stream's
// end-of-file indicator, tested after each block, and that indicator must be
// set by exactly the block whose bits ran past the last byte; a byte read
// ahead would set it one block early and lose a block of sound.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>

namespace zovik {

// One-byte transfers through the stream's own buffer. Only one thread ever
// touches a stream here, so where the platform offers the unlocked forms the
// per-byte locking is left out.
namespace byte_io {
#if defined(__unix__) || defined(__APPLE__)
inline int get(std::FILE* stream) { return getc_unlocked(stream); }
inline void put(std::uint8_t byte, std::FILE* stream) { putc_unlocked(byte, stream); }
#else
inline int get(std::FILE* stream) { return std::getc(stream); }
inline void put(std::uint8_t byte, std::FILE* stream) { std::putc(byte, stream); }
#endif
}  // namespace byte_io

class bity {
 public:
  bity() = default;
  ~bity();
  bity(const bity&) = delete;
  bity& operator=(const bity&) = delete;

  // Attaches `stream` for reading when `mode` starts with 'r', for writing
  // when it starts with 'w' (the rest of the text is ignored); returns 1.
  // Any other mode returns 0 and leaves the object as it was.
  int attach(std::FILE* stream, const char* mode);

  // The next `count` (0..16) bits, the first one most significant.
  std::int16_t read(std::int16_t count);
  // Writes bits count-1 .. 0 of `value` (count 0..16).
  void write(std::int16_t value, std::int16_t count);
  // Writing mode: completes a partial byte with 0 bits and sends it.
  void flush();

  // For decoders that follow several bits at a time without reading ahead.
  bool is_reading() const { return mode == 'r'; }
  // The bits of the current byte not yet delivered, first one most
  // significant, in the low bits of the result, and their number (1 to 8) in
  // `count`. When none is left the next byte is fetched first, as read(1)
  // would fetch it for the next bit: call it only when at least one more bit
  // is certainly wanted. Reading mode only.
  unsigned peek_rest_of_byte(int& count) {
    count = bits_below_mask();
    if (count == 0) {
      fetch_byte();
      mask = 256;  // the whole byte is still to be delivered
      count = 8;
    }
    return current & ((1u << count) - 1u);
  }
  // Delivers `count` of the bits peek_rest_of_byte showed (1 up to their number).
  void skip_bits(int count) { mask = static_cast<std::uint16_t>(mask >> count); }

  // Nonzero once a byte read found no more data, or failed.
  int at_end() const;
  // Bytes transferred; every attempted read counts, whether it got data or not.
  std::uint32_t byte_count() const { return nbytes; }

 private:
  static constexpr std::int16_t max_count = 16;

  // Fills `current` with the next byte. A failed read keeps the old byte, so
  // the bits after the end repeat the last byte obtained; the count still
  // advances. Nothing reports the failure: the caller asks `at_end`.
  void fetch_byte() {
    const int byte = byte_io::get(stream);
    if (byte != EOF) current = static_cast<std::uint8_t>(byte);
    ++nbytes;
  }
  // Sends the completed `current` and starts a fresh byte. A failed write
  // goes unnoticed, as if the byte had been written.
  void send_byte() {
    byte_io::put(current, stream);
    current = 0;
    ++nbytes;
  }
  static void report_read_misuse();
  static void report_write_misuse();

  // Bits of `current` that `mask` marks as still free (writing) or not yet
  // taken (reading): the positions below the mask bit, 0 when mask is 1.
  int bits_below_mask() const { return std::countr_zero(static_cast<unsigned>(mask)); }

  char mode = '?';  // 'r', 'w', or '?' while not attached
  std::FILE* stream = nullptr;  // borrowed: never opened or closed here
  std::uint8_t current = 0;
  // One of 1, 2, 4, ..., 128: the bit of `current` placed or taken last
  // (256 only between peek_rest_of_byte fetching a byte and skip_bits taking
  // its first bits). Writing: 1 means no partial byte is pending, otherwise the bits
  // above and at the mask are placed and the ones below it are still 0.
  // Reading: 1 means the next bit needs a new byte, otherwise the bits below
  // the mask are the ones still to be delivered.
  std::uint16_t mask = 1;
  std::uint32_t nbytes = 0;
};

inline std::int16_t bity::read(std::int16_t count) {
  if (mode != 'r' || count < 0 || count > max_count) {
    report_read_misuse();
    return 0;
  }
  if (count == 1) {
    // The step of every tree walk, kept apart so that it stays a shift, a
    // test and a mask once inlined.
    mask = static_cast<std::uint16_t>(mask >> 1);
    if (mask == 0) {
      fetch_byte();
      mask = 128;
    }
    return (current & mask) != 0 ? 1 : 0;
  }
  std::uint32_t result = 0;
  int wanted = count;
  while (wanted > 0) {
    int available = bits_below_mask();
    if (available == 0) {
      fetch_byte();
      available = 8;
    }
    // Take as many of the wanted bits as this byte still holds, in one go;
    // the next byte is fetched only by the next turn, when a bit of it is
    // really needed.
    const int taken = wanted < available ? wanted : available;
    const int left = available - taken;
    const std::uint32_t field = (static_cast<std::uint32_t>(current) >> left) & ((1u << taken) - 1u);
    result = (result << taken) | field;
    mask = static_cast<std::uint16_t>(1u << left);
    wanted -= taken;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(result));
}

inline void bity::write(std::int16_t value, std::int16_t count) {
  if (mode != 'w' || count < 0 || count > max_count) {
    report_write_misuse();
    return;
  }
  const std::uint32_t bits = static_cast<std::uint16_t>(value) & ((1u << count) - 1u);
  int pending = count;
  while (pending > 0) {
    // A byte with nothing placed yet has all eight positions free.
    const int free_bits = mask == 1 ? 8 : bits_below_mask();
    const int placed = pending < free_bits ? pending : free_bits;
    const int left = free_bits - placed;
    pending -= placed;
    const std::uint32_t field = (bits >> pending) & ((1u << placed) - 1u);
    current = static_cast<std::uint8_t>(current | (field << left));
    mask = static_cast<std::uint16_t>(1u << left);
    // The byte leaves as soon as its last bit is placed, so after 8k bits
    // nothing is pending.
    if (mask == 1) send_byte();
  }
}

}  // namespace zovik
