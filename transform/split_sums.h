// The direct transforms' 16-bit sums of batches, one block in each
// 32-bit lane, with two 16-bit multiplies per pair of products.
//
// Each term is floor(x c / 1024) with x a 16-bit value and c a table entry,
// |c| <= 1024. Split x = 1024 h + l with l in -512..511 and h in -32..32:
// then x c / 1024 = h c + l c / 1024, and since h c is an integer,
//
//   floor(x c / 1024) = h c + floor(l c / 1024) = h c + floor(64 l c / 2^16),
//
// where 64 l is the 16-bit value x << 6 (its low ten bits, moved up) and
// floor(64 l c / 2^16) is what a signed "multiply high" of 64 l and c gives.
// So the sum of the terms is sum h c, which a pairwise multiply-add of 16-bit
// lanes into 32-bit ones gives, plus sum floor(l c / 1024), each of those
// parts a 16-bit "multiply high". The value of every term is unchanged: the
// sums are the same, to the bit, as those of lane_kernels.h.
//
// Ranges, which nothing here checks at run time:
// - |h c| <= 32 * 1024 = 2^15, so one multiply-add lane (two terms) holds at
//   most 2^16, and a row of up to 128 pairs at most 2^23: 32 bits never wrap.
// - |floor(l c / 1024)| <= 512 (l = -512 and c = -1024 give exactly 512), so
//   a 16-bit lane may add up to 63 of them; they are added 32 at a time
//   (at most 16,384) and then widened into 32 bits.
// - The total is at most 2^23 + 128 * 1024 in size, the same value that the
//   plain sum of the terms reaches without ever wrapping.
//
// A vector carries one pair of adjacent entries (2 p, 2 p + 1) of each of
// its blocks, one block per 32-bit lane: the multiply-add then adds exactly
// the two terms of one block, and a table pair, the same for every block, is
// one broadcast 32-bit value. Results come out as one vector of all blocks
// per row, and are turned back into rows of each block by transposes.
//
// The vector operations come from the including file, which is compiled for
// its instruction set (see lane_kernels.h on internal linkage):
//
//   struct ops {
//     using vec = ...;                    // L lanes of 32 bits
//     static constexpr std::size_t lanes = L;
//     static vec zero();
//     static bool is_zero(vec);
//     static vec ones16();                // 1 in every 16-bit lane
//     static vec load(const void*);       // unaligned
//     static void store(void*, vec);      // aligned
//     static vec broadcast_pair(const std::int16_t*);
//     static vec add32(vec, vec), add16(vec, vec);
//     static vec madd(vec, vec);          // pairwise 16 x 16 -> 32, added
//     static vec mulhi(vec, vec);         // signed 16 x 16, high 16 bits
//     static vec high_part(vec);          // h = floor((x + 512) / 1024), each 16-bit lane
//     static vec low_part(vec);           // 64 l = x << 6, each 16-bit lane
//     static void transpose(vec (&)[L]);
//     static void store_first(std::int32_t*, vec, std::size_t count);  // count <= L values
//   };
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/cos_tables.h"
#include "transform/fixed.h"

namespace zovik::detail {
namespace {

// Pairs of entries in the longest row.
constexpr std::size_t most_pairs = direct_cos_table::largest_size / 2;
// Steps whose multiply-high parts a 16-bit lane gathers before widening.
constexpr std::size_t steps_per_part = 32;

// widest_group: the most rows summed at once, each with its own running
// vector; more than the registers hold would keep them in memory.
template <class Ops, std::size_t widest_group = 8>
struct split_sums {
  using vec = typename Ops::vec;
  static constexpr std::size_t L = Ops::lanes;

  // The blocks' values as split pairs: a vector holds entries 2 p and 2 p + 1
  // of every block, block b in lane b, a missing block as zeros. Only the
  // vectors that are not all zero are kept, each with its entry index 2 p:
  // a zero part adds nothing to any sum. Quiet blocks (small samples, or
  // coefficients that are mostly zero) so skip most of the work.
  struct split_blocks {
    vec h[most_pairs];
    std::uint32_t h_at[most_pairs];
    std::size_t h_count;
    vec l[most_pairs];
    std::uint32_t l_at[most_pairs];
    std::size_t l_count;
  };

  static void split(const std::int16_t* in, std::size_t stride, std::size_t count, split_blocks& s) {
    const std::size_t pairs = stride / 2;
    s.h_count = s.l_count = 0;
    for (std::size_t p = 0; p < pairs; p += L) {
      vec r[L];
      for (std::size_t b = 0; b < L; ++b) r[b] = b < count ? Ops::load(in + b * stride + 2 * p) : Ops::zero();
      Ops::transpose(r);
      for (std::size_t j = 0; j < L; ++j) {
        const auto at = static_cast<std::uint32_t>(2 * (p + j));
        const vec h = Ops::high_part(r[j]), l = Ops::low_part(r[j]);
        if (!Ops::is_zero(h)) {
          s.h[s.h_count] = h;
          s.h_at[s.h_count++] = at;
        }
        if (!Ops::is_zero(l)) {
          s.l[s.l_count] = l;
          s.l_at[s.l_count++] = at;
        }
      }
    }
  }

  // The sums of R consecutive table rows for all the blocks of s, one
  // vector per row: sum h c in 32-bit lanes, then the multiply-high parts
  // in 16-bit lanes, widened after every steps_per_part of them.
  template <std::size_t R>
  static void row_group(const std::int16_t* row, std::size_t stride, const split_blocks& s, vec* result) {
    vec whole[R];
    for (std::size_t r = 0; r < R; ++r) whole[r] = Ops::zero();
    for (std::size_t i = 0; i < s.h_count; ++i) {
      const vec h = s.h[i];
      const std::int16_t* const entries = row + s.h_at[i];
#pragma GCC unroll 8
      for (std::size_t r = 0; r < R; ++r)
        whole[r] = Ops::add32(whole[r], Ops::madd(h, Ops::broadcast_pair(entries + r * stride)));
    }
    const vec ones = Ops::ones16();
    for (std::size_t first = 0; first < s.l_count; first += steps_per_part) {
      const std::size_t last = first + steps_per_part < s.l_count ? first + steps_per_part : s.l_count;
      vec part[R];
      for (std::size_t r = 0; r < R; ++r) part[r] = Ops::zero();
      for (std::size_t i = first; i < last; ++i) {
        const vec l = s.l[i];
        const std::int16_t* const entries = row + s.l_at[i];
#pragma GCC unroll 8
        for (std::size_t r = 0; r < R; ++r)
          part[r] = Ops::add16(part[r], Ops::mulhi(l, Ops::broadcast_pair(entries + r * stride)));
      }
#pragma GCC unroll 8
      for (std::size_t r = 0; r < R; ++r) whole[r] = Ops::add32(whole[r], Ops::madd(part[r], ones));
    }
    for (std::size_t r = 0; r < R; ++r) result[r] = whole[r];
  }

  // out[b rows + r] for the `count` blocks of one group: the result vectors
  // of L rows at a time, transposed into L values of each block.
  static void store(const vec* result, std::size_t rows, std::size_t count, fixed* out) {
    for (std::size_t r0 = 0; r0 < rows; r0 += L) {
      const std::size_t these = rows - r0 < L ? rows - r0 : L;
      vec t[L];
      for (std::size_t j = 0; j < L; ++j) t[j] = j < these ? result[r0 + j] : Ops::zero();
      Ops::transpose(t);
      for (std::size_t b = 0; b < count; ++b) Ops::store_first(&out[b * rows + r0].raw, t[b], these);
    }
  }

  // transform_kernels::sums_16.
  static void sums(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int16_t* in,
                   std::size_t blocks, fixed* out) {
    split_blocks s;
    vec result[direct_cos_table::largest_size];
    for (std::size_t first = 0; first < blocks; first += L) {
      const std::size_t count = blocks - first < L ? blocks - first : L;
      split(in + first * stride, stride, count, s);
      std::size_t r = 0;
      for (; r + widest_group <= rows; r += widest_group)
        row_group<widest_group>(table + r * stride, stride, s, result + r);
      for (; r + 4 <= rows; r += 4) row_group<4>(table + r * stride, stride, s, result + r);
      for (; r < rows; ++r) row_group<1>(table + r * stride, stride, s, result + r);
      store(result, rows, count, out + first * rows);
    }
  }
};

// A pair of adjacent 16-bit table entries as one 32-bit value, in memory order.
inline std::int32_t pair_at(const std::int16_t* entries) {
  std::int32_t pair;
  std::memcpy(&pair, entries, sizeof pair);
  return pair;
}

}  // namespace
}  // namespace zovik::detail
