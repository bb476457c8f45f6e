// How 8-bit samples and the transforms' fixed values map onto each other.
#pragma once

#include <cstdint>

#include "common/arith.h"
#include "transform/fixed.h"

namespace zovik {

// The 8-bit sample value that means silence, and the divisor that maps a
// sample onto the fixed-point range from -1 to just under 1.
inline constexpr std::int16_t sample_offset = 128;
inline constexpr std::int16_t sample_scale = 128;

// An 8-bit sample as a fixed value: (s - 128) / 128 by fixed division.
constexpr fixed sample_to_fixed(std::uint8_t sample) {
  return fixed(static_cast<std::int32_t>(sample - sample_offset)) / fixed(static_cast<std::int32_t>(sample_scale));
}

// A reconstructed sample as an 8-bit value: the real value times 128,
// rounded down, plus 128, clipped to 0..255. Each step is 16-bit arithmetic,
// so a reconstruction far above the range wraps round to a low value first.
constexpr std::uint8_t fixed_to_sample(fixed sample) {
  const std::int16_t scaled = wrap16(asr(sample.raw, 3));
  const std::int16_t shifted = wrap16(scaled + sample_offset);
  if (shifted > 255) return 255;
  if (shifted < 0) return 0;
  return static_cast<std::uint8_t>(shifted);
}

}  // namespace zovik
