// The kernels for any processor, in the build's own instruction set: eight
// lanes for the fast transforms, and for the direct ones' 16-bit sums the
// split of split_sums.h on one or two vectors of 128 bits, written with the
// compilers' vector extensions. x86-64 compilers (and the 32-bit x86 build,
// made with -msse2) turn those into SSE2, emscripten's clang with -msimd128
// into WebAssembly's simd128, an ARM compiler into NEON, and a processor
// without vectors gets plain code for each lane.

// Where a vector is wider than the registers (no SSE at all, or the 256-bit
// products of the generic multiplies) GCC warns that vectors passed by
// value travel otherwise than with registers that wide. Everything here has
// internal linkage (lane_kernels.h), so no call crosses from code of one
// kind to the other.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "transform/lane_kernels.h"
#include "transform/narrow_sums.h"
#include "transform/split_sums.h"

namespace zovik::detail {

namespace {

using i32x4 = std::int32_t __attribute__((vector_size(16)));
using u32x4 = std::uint32_t __attribute__((vector_size(16)));
using i16x8 = std::int16_t __attribute__((vector_size(16)));
using u16x8 = std::uint16_t __attribute__((vector_size(16)));
using i32x8 = std::int32_t __attribute__((vector_size(32)));
using u32x8 = std::uint32_t __attribute__((vector_size(32)));

// Wrapping sums, products and left shifts take the unsigned lanes, as the
// scalar code does (common/arith.h); right shifts of the signed lanes copy
// the sign bit. The casts between vector types only relabel the 128 bits.

#if !defined(__SSE2__) && !defined(__wasm_simd128__)
// The eight 16-bit lanes of v, each sign-extended to 32 bits: a product of
// two of them never exceeds 2^30 in size.
i32x8 widened(i32x4 v) { return __builtin_convertvector((i16x8)v, i32x8); }
#endif

// Transposes the 4 x 4 values in r: r[i] lane j becomes r[j] lane i.
void transpose(i32x4 (&r)[4]) {
  const i32x4 low01 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
  const i32x4 high01 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
  const i32x4 low23 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
  const i32x4 high23 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
  r[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
  r[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
  r[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
  r[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

i32x4 load4(const void* p) {
  i32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void store4(void* p, i32x4 v) { std::memcpy(p, &v, sizeof v); }

// The fast transforms' eight lanes, moved in and out four entries of four
// blocks at a time by transposes; a missing block reads as zeros and is
// not written.
constexpr std::size_t program_lanes = 8;

struct vector_moves {
  static void load(lane_entry<program_lanes>* S, const fixed* in, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; e += 4) {
      for (std::size_t half = 0; half < program_lanes; half += 4) {
        i32x4 r[4];
        for (std::size_t b = 0; b < 4; ++b) r[b] = half + b < blocks ? load4(in + (half + b) * block_entries + e) : i32x4{};
        transpose(r);
        for (std::size_t k = 0; k < 4; ++k) store4(S[e + k].lane + half, r[k]);
      }
    }
  }
  static void store(fixed* out, const lane_entry<program_lanes>* const* D, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; e += 4) {
      for (std::size_t half = 0; half < program_lanes && half < blocks; half += 4) {
        i32x4 r[4];
        for (std::size_t k = 0; k < 4; ++k) r[k] = load4(D[e + k]->lane + half);
        transpose(r);
        for (std::size_t b = 0; half + b < blocks && b < 4; ++b) store4(out + (half + b) * block_entries + e, r[b]);
      }
    }
  }
};

// The vector operations of split_sums.h on 128-bit vectors of four blocks.
// A 16-bit product never leaves 32 bits, so each multiply of 16-bit values
// is one of their 32-bit extensions.
struct vector_sum_ops {
  using vec = i32x4;
  static constexpr std::size_t lanes = 4;
  static vec zero() { return vec{}; }
  static bool is_zero(vec v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) == 0;
  }
  static vec ones16() { return (vec)(i16x8{} + 1); }
  static vec load(const void* p) { return load4(p); }
  static vec broadcast_pair(const std::int16_t* entries) { return vec{} + pair_at(entries); }
  static vec add32(vec a, vec b) { return (vec)((u32x4)a + (u32x4)b); }
  static vec add16(vec a, vec b) { return (vec)((u16x8)a + (u16x8)b); }
  // The two 16 x 16-bit multiplies below are one or two instructions of
  // every vector instruction set, but SSE2 has no 32-bit multiply, so the
  // products of the widened lanes cost GCC several, and emscripten's clang
  // widens and multiplies in 32 bits: both take the instructions by name.
  // Elsewhere (NEON) the compilers' own reading of the generic form serves.
  //
  // Pairwise 16 x 16 -> 32 bits, the two products of each 32-bit lane added.
  static vec madd(vec a, vec b) {
#if defined(__SSE2__)
    return (vec)_mm_madd_epi16((__m128i)a, (__m128i)b);
#elif defined(__wasm_simd128__)
    return (vec)wasm_i32x4_dot_i16x8((v128_t)a, (v128_t)b);
#else
    const u32x8 products = (u32x8)(widened(a) * widened(b));
    return (vec)(__builtin_shufflevector(products, products, 0, 2, 4, 6) +
                 __builtin_shufflevector(products, products, 1, 3, 5, 7));
#endif
  }
  // The high 16 bits of each signed 16 x 16-bit product, in its own lane.
  static vec mulhi(vec a, vec b) {
#if defined(__SSE2__)
    return (vec)_mm_mulhi_epi16((__m128i)a, (__m128i)b);
#elif defined(__wasm_simd128__)
    // The high halves of the 32-bit products of the low and the high lanes.
    const v128_t low = wasm_i32x4_extmul_low_i16x8((v128_t)a, (v128_t)b);
    const v128_t high = wasm_i32x4_extmul_high_i16x8((v128_t)a, (v128_t)b);
    return (vec)wasm_i16x8_shuffle(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
#else
    return (vec)__builtin_convertvector((widened(a) * widened(b)) >> 16, i16x8);
#endif
  }
  // floor(x / 1024) plus bit 9 of x: x + 512 itself could wrap in 16 bits.
  static vec high_part(vec x) {
    const i16x8 halves = (i16x8)x;
    return add16((vec)(halves >> 10), (vec)(((u16x8)halves >> 9) & 1));
  }
  static vec low_part(vec x) { return (vec)((u16x8)x << 6); }
  static void transpose(vec (&r)[lanes]) { zovik::detail::transpose(r); }
  // The first `count` (at most 4) 32-bit values of v.
  static void store_first(std::int32_t* out, vec v, std::size_t count) { std::memcpy(out, &v, count * sizeof *out); }
};

// The same operations on eight blocks, two 128-bit vectors side by side
// (blocks 0 to 3, then 4 to 7). Each table pair is broadcast once for both,
// so the broadcast, which costs as much as the multiply it feeds, is paid
// once per two multiplies.
struct vector_pair {
  i32x4 low, high;
};

struct paired_sum_ops {
  using ops = vector_sum_ops;
  using vec = vector_pair;
  static constexpr std::size_t lanes = 8;
  static vec zero() { return both(i32x4{}); }
  static bool is_zero(const vec& v) { return ops::is_zero(v.low | v.high); }
  static vec ones16() { return both(ops::ones16()); }
  static vec load(const void* p) { return {load4(p), load4(static_cast<const char*>(p) + sizeof(i32x4))}; }
  static vec broadcast_pair(const std::int16_t* entries) { return both(ops::broadcast_pair(entries)); }
  static vec add32(const vec& a, const vec& b) { return {ops::add32(a.low, b.low), ops::add32(a.high, b.high)}; }
  static vec add16(const vec& a, const vec& b) { return {ops::add16(a.low, b.low), ops::add16(a.high, b.high)}; }
  static vec madd(const vec& a, const vec& b) { return {ops::madd(a.low, b.low), ops::madd(a.high, b.high)}; }
  static vec mulhi(const vec& a, const vec& b) { return {ops::mulhi(a.low, b.low), ops::mulhi(a.high, b.high)}; }
  static vec high_part(const vec& x) { return {ops::high_part(x.low), ops::high_part(x.high)}; }
  static vec low_part(const vec& x) { return {ops::low_part(x.low), ops::low_part(x.high)}; }
  // The 8 x 8 transpose as four of 4 x 4, the two off the diagonal
  // trading places.
  static void transpose(vec (&r)[lanes]) {
    i32x4 quarter[4][4];  // [rows 0-3 or 4-7][their low or high halves]
    for (std::size_t i = 0; i < 4; ++i) {
      quarter[0][i] = r[i].low;
      quarter[1][i] = r[i].high;
      quarter[2][i] = r[4 + i].low;
      quarter[3][i] = r[4 + i].high;
    }
    for (auto& q : quarter) ops::transpose(q);
    for (std::size_t i = 0; i < 4; ++i) {
      r[i] = {quarter[0][i], quarter[2][i]};
      r[4 + i] = {quarter[1][i], quarter[3][i]};
    }
  }
  // The first `count` (at most 8) 32-bit values of v.
  static void store_first(std::int32_t* out, const vec& v, std::size_t count) {
    ops::store_first(out, v.low, count < 4 ? count : 4);
    if (count > 4) ops::store_first(out + 4, v.high, count - 4);
  }

 private:
  static vec both(i32x4 v) { return {v, v}; }
};

// The vector operations of narrow_sums.h on 128-bit vectors of eight
// 16-bit lanes.
struct vector_narrow_ops {
  using vec = i16x8;
  static constexpr std::size_t width = 8;
  static constexpr bool broadcast_once = true;
  static vec zero() { return vec{}; }
  static vec load(const std::int16_t* p) {
    vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static vec broadcast(std::int16_t x) { return vec{} + x; }
  static vec doubled(vec v) { return add16(v, v); }
  static vec add16(vec a, vec b) { return (vec)((u16x8)a + (u16x8)b); }
  static vec mulhi(vec a, vec b) { return (vec)vector_sum_ops::mulhi((i32x4)a, (i32x4)b); }
  // No sum leaves 32 bits (narrow_sums.h), so plain int lanes serve.
  static void add_widened(std::int32_t* out, vec v) {
    i32x8 sums;
    std::memcpy(&sums, out, sizeof sums);
    sums += __builtin_convertvector(v, i32x8);
    std::memcpy(out, &sums, sizeof sums);
  }
};

// One block would leave most lanes of split_sums empty: it takes the sums
// along the rows instead; up to four take one vector of four lanes.
void sums_16(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int16_t* in,
             std::size_t blocks, fixed* out) {
  constexpr std::size_t fewest_split_blocks = 2;
  if (blocks < fewest_split_blocks) {
    sums_16_lanes<8>(table, rows, stride, in, blocks, out);
  } else if (blocks <= vector_sum_ops::lanes) {
    split_sums<vector_sum_ops>::sums(table, rows, stride, in, blocks, out);
  } else {
    // Four rows of two vectors each and their operands fill the sixteen
    // registers of SSE2 (and stay within NEON's 32).
    split_sums<paired_sum_ops, 4>::sums(table, rows, stride, in, blocks, out);
  }
}

}  // namespace

constinit const transform_kernels portable_kernels = [] {
  transform_kernels kernels = lane_kernels<program_lanes, 8, vector_moves>();
  kernels.sums_16 = &sums_16;
  // Two row vectors of four blocks: eight running sums and their two table
  // vectors in SSE2's sixteen registers (32-bit x86 keeps some in memory).
  kernels.narrow_sums = &narrow_sums<vector_narrow_ops, 2, 4>;
  return kernels;
}();

}  // namespace zovik::detail
