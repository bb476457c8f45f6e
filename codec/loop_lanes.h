// The loop kernels of loop_kernels.h, written once with the compiler's
// generic vectors for `loop_lanes` values a step, one vector of 32-bit values. Included only by the
// loop_kernels_*.cpp files, each compiled for its processor and defining
// loop_lanes, the count that fills its vectors, before it includes this.
//
// Everything here has internal linkage on purpose: each of those files gets
// copies of its own, compiled with its own instruction set, where shared
// inline copies could be merged by the linker into one built for the wrong
// processor. For the same reason the kernels call no inline function of
// another header: the last values of a row, fewer than a step, go through
// one vector step on a padded copy rather than through the scalar
// definitions. A vector passed by value stays inside its file, so a
// vector wider than the registers of the file's instruction set (the
// portable kernels') travels in the same way at both ends of each call.
//
// The arithmetic is that of the scalar definitions, lane by lane. Wrapping
// sums and products are done on unsigned lanes, where they are defined;
// arithmetic shifts on signed lanes; a narrowing conversion keeps the low
// bits, as the 16-bit wraps of the scalar code do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/loop_kernels.h"

namespace zovik {
namespace {

constexpr std::size_t L = loop_lanes;

using i32 = std::int32_t __attribute__((vector_size(4 * L)));
using u32 = std::uint32_t __attribute__((vector_size(4 * L)));
using i16 = std::int16_t __attribute__((vector_size(2 * L)));
using u16 = std::uint16_t __attribute__((vector_size(2 * L)));
using u8 = std::uint8_t __attribute__((vector_size(L)));

// Loads and stores of any alignment, and the same bits seen as another
// vector type of the same size.
template <typename V>
inline V load(const void* from) {
  V v;
  std::memcpy(&v, from, sizeof v);
  return v;
}
template <typename V>
inline void store(void* to, const V& v) {
  std::memcpy(to, &v, sizeof v);
}
template <typename To, typename From>
inline To same_bits(const From& v) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &v, sizeof to);
  return to;
}

// Runs `step(i)` for each whole step of L values from i on; then, if values
// are left (1 to L - 1), `tail(i, left)` once.
template <typename Step, typename Tail>
inline void over(std::size_t n, Step step, Tail tail) {
  std::size_t i = 0;
  for (; i + L <= n; i += L) step(i);
  if (i < n) tail(i, n - i);
}

// Bytes to 32-bit lanes. Where a vector holds more than four, through 16
// bits: compilers widen by two in one instruction, but by four they may
// move the bytes one at a time.
inline i32 widened(const u8& bytes) {
  if constexpr (L > 4) {
    return __builtin_convertvector(__builtin_convertvector(bytes, u16), i32);
  } else {
    return __builtin_convertvector(bytes, i32);
  }
}

// sample_to_fixed: (s - 128) * 2^20 / 2^17, exactly (s - 128) * 8.
inline void signal_at(const std::uint8_t* samples, fixed* out) {
  const i32 wide = widened(load<u8>(samples));
  store(out, (wide - 128) * 8);
}

void signal_from_samples(const std::uint8_t* samples, std::size_t count, fixed* out) {
  over(
      count, [&](std::size_t i) { signal_at(samples + i, out + i); },
      [&](std::size_t i, std::size_t left) {
        std::uint8_t in[L] = {};
        fixed result[L];
        std::memcpy(in, samples + i, left);
        signal_at(in, result);
        std::memcpy(out + i, result, left * sizeof(fixed));
      });
}

// quantise (quantise.h says what each constant is).
inline void quantise_at(const fixed* coefficients, fixed* reconstruction, std::int16_t* values) {
  u32 r = load<u32>(reconstruction);
  const u32 d = load<u32>(coefficients) - r;
  const u32 q = (d * 128u + 0x20200u) & ~0x3ffu;
  r += same_bits<u32>(same_bits<i32>(q - 0x20000u) >> 7);
  store(reconstruction, r);
  store(values, __builtin_convertvector(same_bits<i32>(q) >> 10, i16));
}

void quantise_row(const fixed* coefficients, fixed* reconstruction, std::int16_t* values, std::size_t n) {
  over(
      n, [&](std::size_t i) { quantise_at(coefficients + i, reconstruction + i, values + i); },
      [&](std::size_t i, std::size_t left) {
        fixed c[L] = {}, r[L] = {};
        std::int16_t v[L];
        std::memcpy(c, coefficients + i, left * sizeof(fixed));
        std::memcpy(r, reconstruction + i, left * sizeof(fixed));
        quantise_at(c, r, v);
        std::memcpy(values + i, v, left * sizeof(std::int16_t));
        std::memcpy(reconstruction + i, r, left * sizeof(fixed));
      });
}

// dequantised_step: (v - 128) * 8 in 16-bit lanes, which wrap as the
// scalar code's two 16-bit wraps do, then widened with its sign.
inline void accumulate_at(fixed* running, const std::int16_t* row, fixed* copy) {
  const u16 step = (load<u16>(row) - std::uint16_t{128}) * std::uint16_t{8};
  const u32 sum = load<u32>(running) + same_bits<u32>(__builtin_convertvector(same_bits<i16>(step), i32));
  store(running, sum);
  store(copy, sum);
}

void accumulate_row(fixed* running, const std::int16_t* row, fixed* copy, std::size_t n) {
  over(
      n, [&](std::size_t i) { accumulate_at(running + i, row + i, copy + i); },
      [&](std::size_t i, std::size_t left) {
        fixed r[L] = {}, c[L];
        std::int16_t v[L] = {};
        std::memcpy(r, running + i, left * sizeof(fixed));
        std::memcpy(v, row + i, left * sizeof(std::int16_t));
        accumulate_at(r, v, c);
        std::memcpy(running + i, r, left * sizeof(fixed));
        std::memcpy(copy + i, c, left * sizeof(fixed));
      });
}

// fixed_to_sample: raw / 8 rounded down, to 16 bits, plus 128 in 16 bits,
// clipped to 0..255.
inline void sample_at(const fixed* signal, std::uint8_t* samples) {
  const i16 scaled = __builtin_convertvector(load<i32>(signal) >> 3, i16);
  i16 shifted = same_bits<i16>(same_bits<u16>(scaled) + std::uint16_t{128});
  const i16 below = shifted < std::int16_t{0};
  const i16 above = shifted > std::int16_t{255};
  shifted = (shifted & ~(below | above)) | (above & std::int16_t{255});
  store(samples, __builtin_convertvector(shifted, u8));
}

void samples_from_signal(const fixed* signal, std::size_t count, std::uint8_t* samples) {
  over(
      count, [&](std::size_t i) { sample_at(signal + i, samples + i); },
      [&](std::size_t i, std::size_t left) {
        fixed in[L] = {};
        std::uint8_t out[L];
        std::memcpy(in, signal + i, left * sizeof(fixed));
        sample_at(in, out);
        std::memcpy(samples + i, out, left);
      });
}

constexpr loop_kernels lane_loop_kernels{&signal_from_samples, &quantise_row, &accumulate_row, &samples_from_signal};

}  // namespace
}  // namespace zovik
