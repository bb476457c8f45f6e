// The kernels for x86-64 processors with AVX2 (this file is compiled with
// -mavx2): eight lanes, one 256-bit vector of 32-bit values, and blocks
// moved in and out of the lanes by 8 x 8 transposes.
#include <immintrin.h>

#include "transform/lane_kernels.h"
#include "transform/narrow_sums.h"
#include "transform/split_sums.h"

namespace zovik::detail {

namespace {

constexpr std::size_t lanes = 8;

// Transposes the 8 x 8 values in r: r[i] lane j becomes r[j] lane i.
void transpose(__m256i r[lanes]) {
  __m256i pairs[lanes], quads[lanes];
  for (int k = 0; k < 8; k += 2) {
    pairs[k] = _mm256_unpacklo_epi32(r[k], r[k + 1]);
    pairs[k + 1] = _mm256_unpackhi_epi32(r[k], r[k + 1]);
  }
  for (int k = 0; k < 8; k += 4) {
    quads[k] = _mm256_unpacklo_epi64(pairs[k], pairs[k + 2]);
    quads[k + 1] = _mm256_unpackhi_epi64(pairs[k], pairs[k + 2]);
    quads[k + 2] = _mm256_unpacklo_epi64(pairs[k + 1], pairs[k + 3]);
    quads[k + 3] = _mm256_unpackhi_epi64(pairs[k + 1], pairs[k + 3]);
  }
  for (int k = 0; k < 4; ++k) {
    r[k] = _mm256_permute2x128_si256(quads[k], quads[k + 4], 0x20);
    r[k + 4] = _mm256_permute2x128_si256(quads[k], quads[k + 4], 0x31);
  }
}

// Eight entries of up to eight blocks at a time; a missing block reads as
// zeros and is not written.
struct avx2_moves {
  static void load(lane_entry<lanes>* S, const fixed* in, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; e += lanes) {
      __m256i r[lanes];
      for (std::size_t b = 0; b < lanes; ++b)
        r[b] = b < blocks ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + b * block_entries + e))
                          : _mm256_setzero_si256();
      transpose(r);
      for (std::size_t k = 0; k < lanes; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(S[e + k].lane), r[k]);
    }
  }
  static void store(fixed* out, const lane_entry<lanes>* const* D, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; e += lanes) {
      __m256i r[lanes];
      for (std::size_t k = 0; k < lanes; ++k) r[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(D[e + k]->lane));
      transpose(r);
      for (std::size_t b = 0; b < blocks; ++b)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b * block_entries + e), r[b]);
    }
  }
};

// The vector operations of split_sums.h on 256-bit vectors.
struct avx2_sum_ops {
  using vec = __m256i;
  static constexpr std::size_t lanes = 8;
  static vec zero() { return _mm256_setzero_si256(); }
  static bool is_zero(vec v) { return _mm256_testz_si256(v, v) != 0; }
  static vec ones16() { return _mm256_set1_epi16(1); }
  static vec load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static vec broadcast_pair(const std::int16_t* entries) { return _mm256_set1_epi32(pair_at(entries)); }
  static vec add32(vec a, vec b) { return _mm256_add_epi32(a, b); }
  static vec add16(vec a, vec b) { return _mm256_add_epi16(a, b); }
  static vec madd(vec a, vec b) { return _mm256_madd_epi16(a, b); }
  static vec mulhi(vec a, vec b) { return _mm256_mulhi_epi16(a, b); }
  // floor(x / 1024) plus bit 9 of x: x + 512 itself could wrap in 16 bits.
  static vec high_part(vec x) {
    return _mm256_add_epi16(_mm256_srai_epi16(x, 10), _mm256_and_si256(_mm256_srli_epi16(x, 9), ones16()));
  }
  static vec low_part(vec x) { return _mm256_slli_epi16(x, 6); }
  static void transpose(vec (&r)[lanes]) { zovik::detail::transpose(r); }
  // The first `count` (at most 8) 32-bit values of v.
  static void store_first(std::int32_t* out, vec v, std::size_t count) {
    const vec index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const vec mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count)), index);
    _mm256_maskstore_epi32(out, mask, v);
  }
};

// The vector operations of narrow_sums.h on 256-bit vectors.
struct avx2_narrow_ops {
  using vec = __m256i;
  static constexpr std::size_t width = 16;
  static constexpr bool broadcast_once = false;
  static vec zero() { return _mm256_setzero_si256(); }
  static vec load(const std::int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static vec broadcast(std::int16_t x) { return _mm256_set1_epi16(x); }
  static vec doubled(vec v) { return _mm256_add_epi16(v, v); }
  static vec add16(vec a, vec b) { return _mm256_add_epi16(a, b); }
  static vec mulhi(vec a, vec b) { return _mm256_mulhi_epi16(a, b); }
  static void add_widened(std::int32_t* out, vec v) {
    auto* const low = reinterpret_cast<__m256i*>(out);
    auto* const high = reinterpret_cast<__m256i*>(out + 8);
    _mm256_storeu_si256(low, _mm256_add_epi32(_mm256_loadu_si256(low), _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v))));
    _mm256_storeu_si256(high,
                        _mm256_add_epi32(_mm256_loadu_si256(high), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1))));
  }
};

// A few blocks would leave most lanes of split_sums empty: they take the
// sums along the rows instead.
void sums_16(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int16_t* in,
             std::size_t blocks, fixed* out) {
  constexpr std::size_t fewest_split_blocks = 4;
  if (blocks < fewest_split_blocks) {
    sums_16_lanes<16>(table, rows, stride, in, blocks, out);
  } else {
    split_sums<avx2_sum_ops>::sums(table, rows, stride, in, blocks, out);
  }
}

}  // namespace

constinit const transform_kernels avx2_kernels = [] {
  transform_kernels kernels = lane_kernels<lanes, 16, avx2_moves>();
  kernels.sums_16 = &sums_16;
  // Two row vectors of four blocks: eight running sums, their two table
  // vectors and the operands, in the sixteen registers.
  kernels.narrow_sums = &narrow_sums<avx2_narrow_ops, 2, 4>;
  return kernels;
}();

}  // namespace zovik::detail
