// The fields of a WAVE file's fmt chunk, for every reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zovik {

// The plain body: format tag, channels, rate, byte rate, block align, bits.
inline constexpr std::uint32_t fmt_plain_size = 16;
// The extensible body adds valid bits, a channel mask and a sub-format GUID.
inline constexpr std::uint32_t fmt_extensible_size = 40;

// Offsets inside the body.
inline constexpr std::size_t fmt_format_tag = 0;
inline constexpr std::size_t fmt_channels = 2;
inline constexpr std::size_t fmt_sample_rate = 4;
inline constexpr std::size_t fmt_bits_per_sample = 14;
// The sub-format GUID of the extensible format starts with the tag it
// stands for.
inline constexpr std::size_t fmt_sub_format = 24;

inline constexpr std::uint16_t format_tag_pcm = 1;
inline constexpr std::uint16_t format_tag_float = 3;
inline constexpr std::uint16_t format_tag_extensible = 0xFFFE;

}  // namespace zovik
