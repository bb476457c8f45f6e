// The description of a PCM WAVE stream, shared by the reader and the writer,
// and the limits of the formats they handle.
#pragma once

#include <cstdint>

namespace zovik {

struct wavh {
  std::uint8_t channels;         // 1 (mono) or 2 (stereo)
  std::uint8_t bits_per_sample;  // 1 to 16
  std::uint32_t sample_count;    // sample frames in the data chunk
  std::uint32_t data_length;     // the data chunk's length field, as read
  std::uint32_t sample_rate;     // frames per second
};

// The formats both directions support.
inline constexpr unsigned wave_max_channels = 2;
inline constexpr unsigned wave_max_bits_per_sample = 16;
// Samples up to this width take one unsigned byte; wider ones a signed
// 16-bit little-endian word.
inline constexpr unsigned wave_byte_sample_bits = 8;

// Taken as unsigned so that both the 16-bit fields of a file and the 8-bit
// fields of a wavh compare without narrowing first.
constexpr bool wave_format_supported(unsigned channels, unsigned bits_per_sample) {
  return channels >= 1 && channels <= wave_max_channels && bits_per_sample >= 1 &&
         bits_per_sample <= wave_max_bits_per_sample;
}

constexpr std::uint32_t wave_bytes_per_sample(unsigned bits_per_sample) {
  return bits_per_sample <= wave_byte_sample_bits ? 1 : 2;
}

}  // namespace zovik
