// Program-wide state shared by the front end and the codec.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zovik {

// N, the number of samples in one block (the DCT window size). Set by the
// front end when encoding and from the stream header when decoding; it does
// not change once blocks are being transformed.
extern std::uint16_t window_size;

// The divisor that maps an 8-bit sample onto the fixed-point range.
inline constexpr std::int16_t sample_scale = 128;
// The 8-bit sample value that means silence.
inline constexpr std::int16_t sample_offset = 128;

}  // namespace zovik
