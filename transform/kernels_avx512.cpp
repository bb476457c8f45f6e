// The kernels for x86-64 processors with AVX-512 F and BW (this file is
// compiled with -mavx512f -mavx512bw): one 512-bit vector holds sixteen
// 32-bit lanes; the fast transforms carry 32 blocks in two of them per
// entry, moved in and out of the lanes by 16 x 16 transposes, and the
// direct sums sixteen blocks at a time.
#include <immintrin.h>

#include "transform/lane_kernels.h"
#include "transform/narrow_sums.h"
#include "transform/split_sums.h"

namespace zovik::detail {

namespace {

constexpr std::size_t lanes = 16;

// The shuffles in their zero-masked forms with every lane kept: the same
// instructions, without the undefined source vector of the plain forms,
// which GCC 12 reports as used uninitialised.
constexpr __mmask16 all = 0xffff;

__m512i low_pairs(__m512i a, __m512i b) { return _mm512_maskz_unpacklo_epi32(all, a, b); }
__m512i high_pairs(__m512i a, __m512i b) { return _mm512_maskz_unpackhi_epi32(all, a, b); }
__m512i low_quads(__m512i a, __m512i b) { return _mm512_maskz_unpacklo_epi64(__mmask8{0xff}, a, b); }
__m512i high_quads(__m512i a, __m512i b) { return _mm512_maskz_unpackhi_epi64(__mmask8{0xff}, a, b); }
// The even 128-bit quarters of a and b (a0 a2 b0 b2), or the odd ones.
__m512i even_quarters(__m512i a, __m512i b) { return _mm512_maskz_shuffle_i32x4(all, a, b, 0x88); }
__m512i odd_quarters(__m512i a, __m512i b) { return _mm512_maskz_shuffle_i32x4(all, a, b, 0xdd); }

// Transposes the 16 x 16 values in r: r[i] lane j becomes r[j] lane i.
// Pairs, then quadruples, then 128-bit and 256-bit quarters change places.
void transpose(__m512i r[lanes]) {
  __m512i t[lanes];
  for (int k = 0; k < 16; k += 2) {
    t[k] = low_pairs(r[k], r[k + 1]);
    t[k + 1] = high_pairs(r[k], r[k + 1]);
  }
  for (int k = 0; k < 16; k += 4) {
    r[k] = low_quads(t[k], t[k + 2]);
    r[k + 1] = high_quads(t[k], t[k + 2]);
    r[k + 2] = low_quads(t[k + 1], t[k + 3]);
    r[k + 3] = high_quads(t[k + 1], t[k + 3]);
  }
  // Rows k and k + 4 exchange their odd and even 128-bit quarters.
  for (int k = 0; k < 16; k += 8)
    for (int i = 0; i < 4; ++i) {
      t[k + i] = even_quarters(r[k + i], r[k + i + 4]);
      t[k + i + 4] = odd_quarters(r[k + i], r[k + i + 4]);
    }
  // Rows k and k + 8 exchange their halves, quarter by quarter.
  for (int k = 0; k < 8; ++k) {
    r[k] = even_quarters(t[k], t[k + 8]);
    r[k + 8] = odd_quarters(t[k], t[k + 8]);
  }
}

// The fast transforms carry two vectors of blocks per entry: the words of
// a program are then read once for 32 blocks. Up to sixteen blocks take one
// vector per entry, so that a short batch (the end of a stream) does not
// pay for lanes it leaves empty.
constexpr std::size_t program_lanes = 2 * lanes;

// Sixteen entries of up to Width blocks at a time, sixteen blocks per
// transpose; a missing block reads as zeros and is not written.
template <std::size_t Width>
struct avx512_moves {
  static void load(lane_entry<Width>* S, const fixed* in, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; e += lanes) {
      for (std::size_t half = 0; half < Width; half += lanes) {
        __m512i r[lanes];
        for (std::size_t b = 0; b < lanes; ++b)
          r[b] = half + b < blocks ? _mm512_loadu_si512(in + (half + b) * block_entries + e) : _mm512_setzero_si512();
        transpose(r);
        for (std::size_t k = 0; k < lanes; ++k) _mm512_store_si512(S[e + k].lane + half, r[k]);
      }
    }
  }
  static void store(fixed* out, const lane_entry<Width>* const* D, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; e += lanes) {
      for (std::size_t half = 0; half < Width && half < blocks; half += lanes) {
        __m512i r[lanes];
        for (std::size_t k = 0; k < lanes; ++k) r[k] = _mm512_load_si512(D[e + k]->lane + half);
        transpose(r);
        for (std::size_t b = 0; half + b < blocks && b < lanes; ++b)
          _mm512_storeu_si512(out + (half + b) * block_entries + e, r[b]);
      }
    }
  }
};

void run_program(const slot_program& program, const fixed* in, fixed* out, std::size_t blocks) {
  if (blocks <= lanes) {
    run_program_lanes<lanes, avx512_moves<lanes>>(program, in, out, blocks);
  } else {
    run_program_lanes<program_lanes, avx512_moves<program_lanes>>(program, in, out, blocks);
  }
}

// The vector operations of split_sums.h on 512-bit vectors.
struct avx512_sum_ops {
  using vec = __m512i;
  static constexpr std::size_t lanes = 16;
  static vec zero() { return _mm512_setzero_si512(); }
  static bool is_zero(vec v) { return _mm512_test_epi32_mask(v, v) == 0; }
  static vec ones16() { return _mm512_set1_epi16(1); }
  static vec load(const void* p) { return _mm512_loadu_si512(p); }
  static vec broadcast_pair(const std::int16_t* entries) { return _mm512_set1_epi32(pair_at(entries)); }
  static vec add32(vec a, vec b) { return _mm512_add_epi32(a, b); }
  static vec add16(vec a, vec b) { return _mm512_add_epi16(a, b); }
  static vec madd(vec a, vec b) { return _mm512_madd_epi16(a, b); }
  static vec mulhi(vec a, vec b) { return _mm512_mulhi_epi16(a, b); }
  // floor(x / 1024) plus bit 9 of x: x + 512 itself could wrap in 16 bits.
  static vec high_part(vec x) {
    return _mm512_add_epi16(_mm512_srai_epi16(x, 10), _mm512_and_si512(_mm512_srli_epi16(x, 9), ones16()));
  }
  static vec low_part(vec x) { return _mm512_slli_epi16(x, 6); }
  static void transpose(vec (&r)[lanes]) { zovik::detail::transpose(r); }
  static void store_first(std::int32_t* out, vec v, std::size_t count) {
    _mm512_mask_storeu_epi32(out, static_cast<__mmask16>((1u << count) - 1u), v);
  }
};

// The vector operations of narrow_sums.h on 512-bit vectors.
struct avx512_narrow_ops {
  using vec = __m512i;
  static constexpr std::size_t width = 32;
  static constexpr bool broadcast_once = false;
  static vec zero() { return _mm512_setzero_si512(); }
  static vec load(const std::int16_t* p) { return _mm512_loadu_si512(p); }
  static vec broadcast(std::int16_t x) { return _mm512_set1_epi16(x); }
  static vec doubled(vec v) { return _mm512_add_epi16(v, v); }
  static vec add16(vec a, vec b) { return _mm512_add_epi16(a, b); }
  static vec mulhi(vec a, vec b) { return _mm512_mulhi_epi16(a, b); }
  // In the zero-masked forms, as the shuffles above.
  static void add_widened(std::int32_t* out, vec v) {
    const __m512i low = _mm512_maskz_cvtepi16_epi32(all, _mm512_maskz_extracti64x4_epi64(__mmask8{0xff}, v, 0));
    const __m512i high = _mm512_maskz_cvtepi16_epi32(all, _mm512_maskz_extracti64x4_epi64(__mmask8{0xff}, v, 1));
    _mm512_storeu_si512(out, _mm512_add_epi32(_mm512_loadu_si512(out), low));
    _mm512_storeu_si512(out + 16, _mm512_add_epi32(_mm512_loadu_si512(out + 16), high));
  }
};

// A few blocks would leave most lanes of split_sums empty: they take the
// sums along the rows instead.
void sums_16(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int16_t* in,
             std::size_t blocks, fixed* out) {
  constexpr std::size_t fewest_split_blocks = 4;
  if (blocks < fewest_split_blocks) {
    sums_16_lanes<32>(table, rows, stride, in, blocks, out);
  } else {
    split_sums<avx512_sum_ops>::sums(table, rows, stride, in, blocks, out);
  }
}

}  // namespace

constinit const transform_kernels avx512_kernels = [] {
  transform_kernels kernels = lane_kernels<program_lanes, 32, avx512_moves<program_lanes>>();
  kernels.run_program = &run_program;
  kernels.sums_16 = &sums_16;
  // Three row vectors of eight blocks: 24 running sums, their three table
  // vectors and the operands, in the 32 registers.
  kernels.narrow_sums = &narrow_sums<avx512_narrow_ops, 3, 8>;
  return kernels;
}();

}  // namespace zovik::detail
