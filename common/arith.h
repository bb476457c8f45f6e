// The exact integer arithmetic of the codec, in one place.
//
// The stream format is defined by 32-bit two's-complement arithmetic that
// wraps, arithmetic right shifts and 16-bit truncations. Signed overflow is
// undefined in C++, so every wrapping operation goes through uint32_t and
// converts back (a modular conversion since C++20). Shifts take counts that
// the callers guarantee to be below 32.
#pragma once

#include <cstdint>

namespace zovik {

// a + b modulo 2^32.
constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// a - b modulo 2^32.
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The low 32 bits of a * b, read as signed.
constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// a * 2^n modulo 2^32 (0 <= n < 32).
constexpr std::int32_t wrap_shl(std::int32_t a, unsigned n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << n);
}

// a shifted right by n places with the sign bit copied in (0 <= n < 32):
// a division by 2^n rounded toward minus infinity.
constexpr std::int32_t asr(std::int32_t a, unsigned n) { return a >> n; }

// The low 16 bits of a, read as signed.
constexpr std::int16_t wrap16(std::int32_t a) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(a)));
}

}  // namespace zovik
