// Building WAVE files byte by byte for the tests, independently of the
// writer under test.
#pragma once

#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace zovik::testing {

// Lays out WAVE files in memory as little-endian fields and four-character tags, whatever the byte
// order of the host. The put functions overwrite bytes that must already exist, so canonical_wave
// sizes its header first, fills it at fixed offsets and appends the data last. get_le undoes
// put_le for sizes up to 4.
inline void put_le(bytes& file, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Starts at the highest byte, so 0x10 0x27 gives 0x27, then 0x2710 = 10000.
inline std::uint32_t get_le(const bytes& file, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | file[at + i];
  return value;
}

// Reads four characters of the tag, so a shorter name carries its padding, as "fmt " does.
inline void put_tag(bytes& file, std::size_t at, const std::string& tag) {
  for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(tag[i]);
}

inline bytes tag_bytes(const std::string& tag) { return bytes(tag.begin(), tag.end()); }

struct pcm_format {
  std::uint16_t channels = 1;
  std::uint16_t bits_per_sample = 8;
  std::uint32_t sample_rate = 8000;
};

// The canonical 44-byte header followed by `data`, its data length field
// giving data.size().
inline bytes canonical_wave(const pcm_format& format, const bytes& data = {}) {
  bytes file(44, 0);
  const std::uint32_t sample_bytes = format.bits_per_sample <= 8 ? 1 : 2;
  put_tag(file, 0, "RIFF");
  // The RIFF length omits the 8 bytes up to its own end: 44 - 8 = 36.
  put_le(file, 4, static_cast<std::uint32_t>(36 + data.size()), 4);
  put_tag(file, 8, "WAVE");
  put_tag(file, 12, "fmt ");
  put_le(file, 16, 16, 4);
  put_le(file, 20, 1, 2);
  put_le(file, 22, format.channels, 2);
  put_le(file, 24, format.sample_rate, 4);
  put_le(file, 28, format.sample_rate * format.channels * sample_bytes, 4);
  put_le(file, 32, format.channels * sample_bytes, 2);
  put_le(file, 34, format.bits_per_sample, 2);
  put_tag(file, 36, "data");
  put_le(file, 40, static_cast<std::uint32_t>(data.size()), 4);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Signed 16-bit samples as little-endian bytes.
inline bytes words(std::initializer_list<int> samples) {
  bytes out;
  for (int s : samples) {
    // Conversion wraps modulo 2^16: -2 becomes 0xFFFE, stored as FE FF.
    const auto bits = static_cast<std::uint16_t>(s);
    out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return out;
}

}  // namespace zovik::testing
