// The quantisation that ties the encoder to the decoder's reconstruction.
#pragma once

#include <cstdint>

#include "common/arith.h"
#include "transform/fixed.h"

namespace zovik {

// The quantised value that means "no change".
inline constexpr std::int16_t no_change = 128;

// Quantises the difference between a coefficient and its running
// reconstruction to a step of 8 raw units (1/128), rounding halves upward,
// as 128 plus the step count; the reconstruction grows by exactly what the
// decoder will add for that value. The arithmetic is 32-bit and wraps:
// q holds (d + 4) * 128 + 128 in fixed point with its fraction cleared.
inline std::int16_t quantise(fixed coefficient, fixed& reconstruction) {
  constexpr std::int32_t no_change_plus_half = 0x20200;  // 128.0 + 1/2 in raw units
  constexpr std::int32_t no_change_raw = 0x20000;        // 128.0 in raw units
  constexpr std::uint32_t fraction_bits = 0x3ff;
  const std::int32_t d = wrap_sub(coefficient.raw, reconstruction.raw);
  const std::int32_t rounded = wrap_add(wrap_mul(d, 128), no_change_plus_half);
  const auto q = static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded) & ~fraction_bits);
  reconstruction.raw = wrap_add(reconstruction.raw, asr(wrap_sub(q, no_change_raw), 7));
  return wrap16(asr(q, 10));
}

// What the decoder adds to a coefficient's reconstruction for value v: the
// difference and its product by 8 are 16-bit quantities that wrap.
inline std::int32_t dequantised_step(std::int16_t v) {
  const std::int16_t difference = wrap16(v - no_change);
  return wrap16(difference * 8);
}

}  // namespace zovik
