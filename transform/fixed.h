// The 22.10 fixed-point number of the signal path.
//
// A `fixed` is one signed 32-bit raw value standing for raw / 1024. All of
// its arithmetic is integer arithmetic modulo 2^32 with the rounding of the
// stream format: products shift the low 32 bits of the raw product right
// arithmetically (rounding toward minus infinity), quotients truncate toward
// zero, nothing saturates. Arrays of `fixed` are plain 4-byte elements that
// other code copies as bytes and reads as signed 32-bit integers, so the type
// holds `raw` and nothing else.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/arith.h"

namespace zovik {

namespace detail {

// 2^63, the first double above the int64 range.
inline constexpr double two_to_63 = 9223372036854775808.0;

// raw = x * 1024 truncated toward zero, low 32 bits of the 64-bit integer.
// The product is exact (a power of two). Outside the int64 range (and for
// infinities and NaN) the raw value is 0: the low half of 0x8000000000000000,
// the "integer indefinite" that an x86 truncating conversion delivers there.
constexpr std::int32_t raw_from_double(double x) {
  const double scaled = x * 1024.0;
  if (!(scaled >= -two_to_63 && scaled < two_to_63)) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(scaled));
}

// n / d truncated toward zero, as 32-bit signed division does, with the one
// overflowing case (INT32_MIN / -1) wrapping. A zero divisor is outside the
// contract of every caller; it gives 0 rather than a trap.
constexpr std::int32_t truncated_quotient(std::int32_t n, std::int32_t d) {
  if (d == 0) return 0;
  if (d == -1) return wrap_sub(0, n);
  return n / d;
}

}  // namespace detail

class fixed {
 public:
  std::int32_t raw;

  // Leaves raw unset, like a plain integer: every user assigns before reading.
  fixed() = default;

  // n as a fixed value: raw = n * 1024, wrapping.
  explicit constexpr fixed(std::int32_t n) : raw(wrap_shl(n, 10)) {}

  // x * 1024 truncated toward zero, whatever the rounding mode.
  explicit constexpr fixed(double x) : raw(detail::raw_from_double(x)) {}

  static constexpr fixed from_raw(std::int32_t r) {
    fixed f;
    f.raw = r;
    return f;
  }

  // Low 32 bits of the raw product, shifted right arithmetically by 10.
  friend constexpr fixed operator*(fixed a, fixed b) {
    return from_raw(asr(wrap_mul(a.raw, b.raw), 10));
  }

  // (a.raw * 1024, low 32 bits) / b.raw, truncated toward zero.
  friend constexpr fixed operator/(fixed a, fixed b) {
    return from_raw(detail::truncated_quotient(wrap_shl(a.raw, 10), b.raw));
  }

  constexpr fixed& operator+=(fixed b) {
    raw = wrap_add(raw, b.raw);
    return *this;
  }

  constexpr fixed& operator/=(fixed b) { return *this = *this / b; }

  friend constexpr bool operator==(fixed a, fixed b) { return a.raw == b.raw; }
  friend constexpr bool operator<(fixed a, fixed b) { return a.raw < b.raw; }
  friend constexpr bool operator>(fixed a, fixed b) { return a.raw > b.raw; }
  friend constexpr bool operator<=(fixed a, fixed b) { return a.raw <= b.raw; }
  friend constexpr bool operator>=(fixed a, fixed b) { return a.raw >= b.raw; }
};

static_assert(sizeof(fixed) == 4);
static_assert(std::is_trivially_copyable_v<fixed>);
static_assert(std::is_standard_layout_v<fixed>);
static_assert(std::is_trivially_default_constructible_v<fixed>);

}  // namespace zovik
