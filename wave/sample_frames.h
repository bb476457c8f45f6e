// One sample frame at a time, in every format the reader and the writer
// support. These run once per sample over whole files, so they live here to
// be inlined into the codec's loops; every byte still moves by a one-byte
// transfer of its own through the stream's buffer (getc_unlocked and
// putc_unlocked, as only one thread ever touches a stream).
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/arith.h"
#include "wave/wavh.h"

namespace zovik {

namespace frame_io {

// How the bytes of one frame become one 8-bit value, one rule per row of
// the format table; shared by the frame-at-a-time and the block readers.

// Both are non-negative, so the division rounds down.
inline std::int16_t fold_bytes(int first, int second) { return static_cast<std::int16_t>((first + second) / 2); }

// A signed 16-bit sample, least significant byte first.
inline std::int32_t word_of(int low, int high) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// The division truncates toward zero, so the 511 values from -255 to 255
// all land on the midpoint; with s in [-32768, 32767] the result is 0..255.
inline std::int16_t word_to_byte(std::int32_t s) { return static_cast<std::int16_t>(s / 256 + wave_byte_midpoint); }

// The sum needs 17 bits; halving it truncates toward zero like the division
// that follows, and brings it back into the 16-bit range.
inline std::int16_t fold_words(std::int32_t s1, std::int32_t s2) { return word_to_byte((s1 + s2) / 2); }

// The frame decoders. Each byte gets a one-byte read of its own; a frame
// with any byte missing is dropped whole.

inline std::int16_t read_byte_mono(std::FILE* stream) {
  const int c = getc_unlocked(stream);
  return c == EOF ? -1 : static_cast<std::int16_t>(c);
}

inline std::int16_t read_byte_stereo(std::FILE* stream) {
  const int first = getc_unlocked(stream);
  if (first == EOF) return -1;
  const int second = getc_unlocked(stream);
  if (second == EOF) return -1;
  return fold_bytes(first, second);
}

// False at a missing byte.
inline bool read_word(std::FILE* stream, std::int32_t& sample) {
  const int low = getc_unlocked(stream);
  if (low == EOF) return false;
  const int high = getc_unlocked(stream);
  if (high == EOF) return false;
  sample = word_of(low, high);
  return true;
}

inline std::int16_t read_word_mono(std::FILE* stream) {
  std::int32_t s = 0;
  if (!read_word(stream, s)) return -1;
  return word_to_byte(s);
}

inline std::int16_t read_word_stereo(std::FILE* stream) {
  std::int32_t s1 = 0;
  std::int32_t s2 = 0;
  if (!read_word(stream, s1) || !read_word(stream, s2)) return -1;
  return fold_words(s1, s2);
}

inline bool put_byte(std::FILE* stream, std::uint8_t byte) { return putc_unlocked(byte, stream) != EOF; }

inline bool put_word(std::FILE* stream, std::int16_t word) {
  const auto bits = static_cast<std::uint16_t>(word);
  return put_byte(stream, static_cast<std::uint8_t>(bits)) &&
         put_byte(stream, static_cast<std::uint8_t>(bits >> 8));
}

// The value's low 8 bits with the bits below the sample width cleared, so
// narrow formats carry their sample in the top bits of the byte.
inline std::uint8_t byte_sample(std::int16_t value, unsigned bits_per_sample) {
  const unsigned mask = 0xFFu << (wave_byte_sample_bits - bits_per_sample);
  return static_cast<std::uint8_t>(static_cast<unsigned>(value) & mask);
}

// (value - 128) scaled up to the sample width, everything kept to 16 bits.
inline std::int16_t word_sample(std::int16_t value, unsigned bits_per_sample) {
  const std::int16_t centred = wrap16(std::int32_t{value} - wave_byte_midpoint);
  return wrap16(wrap_shl(centred, bits_per_sample - wave_byte_sample_bits));
}

}  // namespace frame_io

// The next sample frame as a value from 0 to 255, or -1 when any byte of the
// frame cannot be read. Reads on past the data chunk to the end of the file.
inline std::int16_t readsample(std::FILE* stream, const wavh& header) {
  const bool stereo = header.channels == wave_max_channels;
  if (header.bits_per_sample <= wave_byte_sample_bits)
    return stereo ? frame_io::read_byte_stereo(stream) : frame_io::read_byte_mono(stream);
  return stereo ? frame_io::read_word_stereo(stream) : frame_io::read_word_mono(stream);
}

// Writes `value` (0 to 255, 128 is silence) as one frame in the header's
// format. Returns 0, or -1 at the first failed write. Trusts that writewavh
// accepted `header`.
inline std::int16_t writesample(std::FILE* stream, const wavh& header, std::int16_t value) {
  const bool stereo = header.channels == wave_max_channels;
  bool written = false;
  if (header.bits_per_sample <= wave_byte_sample_bits) {
    const std::uint8_t byte = frame_io::byte_sample(value, header.bits_per_sample);
    written = frame_io::put_byte(stream, byte) && (!stereo || frame_io::put_byte(stream, byte));
  } else {
    const std::int16_t word = frame_io::word_sample(value, header.bits_per_sample);
    written = frame_io::put_word(stream, word) && (!stereo || frame_io::put_word(stream, word));
  }
  return written ? 0 : -1;
}

}  // namespace zovik
