// The kernels for x86-64 processors with AVX2 (this file is compiled with
// -mavx2): eight lanes, one 256-bit vector of 32-bit values, and blocks
// moved in and out of the lanes by 8 x 8 transposes.
#include <immintrin.h>

#include "transform/lane_kernels.h"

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
  static void store(fixed* out, const lane_entry<lanes>* D, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; e += lanes) {
      __m256i r[lanes];
      for (std::size_t k = 0; k < lanes; ++k) r[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(D[e + k].lane));
      transpose(r);
      for (std::size_t b = 0; b < blocks; ++b)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b * block_entries + e), r[b]);
    }
  }
};

}  // namespace

constinit const transform_kernels avx2_kernels = lane_kernels<lanes, 16, avx2_moves>();

}  // namespace zovik::detail
