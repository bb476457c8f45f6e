// The direct transforms' sums of batches of values in -1024 to 1023 (the
// range of the samples the encoder makes), with one 16-bit multiply per
// term and each table row read as whole vectors.
//
// Each term is floor(x c / 1024) with |c| <= 1024. For x in -1024..1023 the
// value 32 x fits in 16 bits, and so does 2 c, so
//
//   floor(x c / 1024) = floor(32 x * 2 c / 2^16),
//
// which is what a signed "multiply high" of 32 x and 2 c gives: the same
// value, to the bit, as the plain term, with no split of x into parts. A
// group of blocks of quiet values, all in -512..511, takes 64 x and c
// themselves, so the table's entries go to the multiply as they are.
//
// The sums run down the table: out[b][k] = sum over j of x[b][j] cos[j][k],
// so a vector holds consecutive entries k of one table row j, one 16-bit
// lane each, and the value x[b][j] is broadcast to every lane. A tile of
// R row vectors for B blocks reads each table vector once for B blocks and
// each value once for R vectors; the blocks' values that are zero in every
// block of the tile are skipped.
//
// Ranges, which nothing here checks at run time:
// - |floor(x c / 1024)| <= 1024 (x = -1024, c = +-1024), so a 16-bit lane
//   may add up to 31 terms (at most 31,744); they are added 31 at a time
//   and then widened into 32 bits. Quiet terms are at most 512 in size and
//   go 63 at a time (at most 32,256).
// - A sum of up to 256 terms is at most 2^18 in size: 32 bits never wrap.
//
// The vector operations come from the including file, which is compiled for
// its instruction set (see lane_kernels.h on internal linkage):
//
//   struct ops {
//     using vec = ...;                         // W lanes of 16 bits
//     static constexpr std::size_t width = W;  // a multiple of 8, dividing direct_cos_table::row_unit
//     static constexpr bool broadcast_once;    // keep the broadcast values (see tile_values)
//     static vec zero();
//     static vec load(const std::int16_t*);    // unaligned
//     static vec broadcast(std::int16_t);
//     static vec doubled(vec);                 // 2 v in each lane (no lane wraps here)
//     static vec add16(vec, vec);
//     static vec mulhi(vec, vec);              // signed 16 x 16, high 16 bits
//     static void add_widened(std::int32_t*, vec);  // out[i] += lane i, sign-extended, i < W
//   };
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "transform/cos_tables.h"
#include "transform/fixed.h"

namespace zovik::detail {
namespace {

// True when every raw value lies in -2^bits .. 2^bits - 1: raw + 2^bits
// (wrapping) then lies in 0 .. 2^(bits + 1) - 1. Without an early exit, so
// that the loop runs as vector code.
template <unsigned bits>
bool all_within(const fixed* v, std::size_t count) {
  std::uint32_t outside = 0;
  for (std::size_t i = 0; i < count; ++i) outside |= (static_cast<std::uint32_t>(v[i].raw) + (1u << bits)) >> (bits + 1);
  return outside == 0;
}

// The sums of values in -1024..1023 in tiles of up to rows_per_tile row
// vectors for blocks_per_tile blocks; a group of blocks whose values are all
// quiet (in -512..511) takes the quiet tiles.
template <class Ops, std::size_t rows_per_tile, std::size_t blocks_per_tile>
struct narrow_tiles {
  using vec = typename Ops::vec;
  static constexpr std::size_t W = Ops::width;
  static constexpr std::size_t B = blocks_per_tile;
  static constexpr std::size_t largest = direct_cos_table::largest_size;
  // Terms a 16-bit lane gathers before widening.
  static constexpr std::size_t steps_per_part(bool quiet) { return quiet ? 63 : 31; }
  // The scale of the values, so that the multiply's high half is the term.
  static constexpr std::int32_t value_scale(bool quiet) { return quiet ? 64 : 32; }

  // The values of B blocks, scaled, and the indices j at which any of them
  // is not zero.
  struct no_spread {};
  struct spread_values {
    vec at[largest][B];
  };
  struct tile_values {
    std::int16_t scaled[B][largest];
    std::uint16_t at[largest];
    std::size_t count;
    // With Ops::broadcast_once, the values broadcast once for all the tiles
    // of the group, in the order of `at`: a broadcast that costs several
    // instructions (SSE2 has none of 16-bit values) then becomes a load.
    [[no_unique_address]] std::conditional_t<Ops::broadcast_once, spread_values, no_spread> spread;
  };

  // Loops the compiler turns into vector code, and a list made without
  // branches.
  static void gather(const fixed* in, std::size_t n, std::size_t blocks, std::int32_t scale, tile_values& v) {
    std::int32_t any[largest] = {};
    for (std::size_t b = 0; b < B; ++b) {
      const fixed* const x = in + b * n;
      if (b < blocks) {
        for (std::size_t j = 0; j < n; ++j) {
          v.scaled[b][j] = static_cast<std::int16_t>(x[j].raw * scale);
          any[j] |= x[j].raw;
        }
      } else {
        for (std::size_t j = 0; j < n; ++j) v.scaled[b][j] = 0;
      }
    }
    v.count = 0;
    for (std::size_t j = 0; j < n; ++j) {
      v.at[v.count] = static_cast<std::uint16_t>(j);
      v.count += any[j] != 0 ? 1 : 0;
    }
    if constexpr (Ops::broadcast_once)
      for (std::size_t i = 0; i < v.count; ++i)
        for (std::size_t b = 0; b < B; ++b) v.spread.at[i][b] = Ops::broadcast(v.scaled[b][v.at[i]]);
  }

  static vec value(const tile_values& v, std::size_t i, std::size_t b) {
    if constexpr (Ops::broadcast_once) {
      return v.spread.at[i][b];
    } else {
      return Ops::broadcast(v.scaled[b][v.at[i]]);
    }
  }

  // Adds the sums of R row vectors from entry k0 on, for the B blocks of v,
  // to sums[b][k0 ...].
  template <std::size_t R, bool quiet>
  static void tile(const std::int16_t* table, std::size_t stride, std::size_t k0, const tile_values& v,
                   std::int32_t (*sums)[largest]) {
    constexpr std::size_t steps = steps_per_part(quiet);
    for (std::size_t first = 0; first < v.count; first += steps) {
      const std::size_t last = first + steps < v.count ? first + steps : v.count;
      vec part[R][B];
      for (auto& row : part)
        for (vec& p : row) p = Ops::zero();
      for (std::size_t i = first; i < last; ++i) {
        const std::size_t j = v.at[i];
        const std::int16_t* const entries = table + j * stride + k0;
        vec c[R];
        for (std::size_t r = 0; r < R; ++r) {
          c[r] = Ops::load(entries + r * W);
          if constexpr (!quiet) c[r] = Ops::doubled(c[r]);
        }
#pragma GCC unroll 8
        for (std::size_t b = 0; b < B; ++b) {
          const vec x = value(v, i, b);
#pragma GCC unroll 8
          for (std::size_t r = 0; r < R; ++r) part[r][b] = Ops::add16(part[r][b], Ops::mulhi(x, c[r]));
        }
      }
      for (std::size_t r = 0; r < R; ++r)
        for (std::size_t b = 0; b < B; ++b) Ops::add_widened(&sums[b][k0 + r * W], part[r][b]);
    }
  }

  // Tiles of R row vectors while R fit, then of fewer.
  template <std::size_t R, bool quiet>
  static void tiles(const std::int16_t* table, std::size_t stride, std::size_t k0, const tile_values& v,
                    std::int32_t (*sums)[largest]) {
    for (; k0 + R * W <= stride; k0 += R * W) tile<R, quiet>(table, stride, k0, v, sums);
    if constexpr (R > 1) tiles<R - 1, quiet>(table, stride, k0, v, sums);
  }

  static void run(const std::int16_t* table, std::size_t n, std::size_t stride, const fixed* in, std::size_t blocks,
                  fixed* out) {
    tile_values v;
    std::int32_t sums[B][largest];
    for (std::size_t first = 0; first < blocks; first += B) {
      const std::size_t count = blocks - first < B ? blocks - first : B;
      const bool quiet = all_within<9>(in + first * n, count * n);
      gather(in + first * n, n, count, value_scale(quiet), v);
      for (auto& row : sums)
        for (std::size_t k = 0; k < stride; ++k) row[k] = 0;
      if (quiet) {
        tiles<rows_per_tile, true>(table, stride, 0, v, sums);
      } else {
        tiles<rows_per_tile, false>(table, stride, 0, v, sums);
      }
      for (std::size_t b = 0; b < count; ++b)
        for (std::size_t k = 0; k < n; ++k) out[(first + b) * n + k].raw = sums[b][k];
    }
  }
};

// transform_kernels::narrow_sums in tiles of up to R row vectors for B
// blocks.
template <class Ops, std::size_t R, std::size_t B>
bool narrow_sums(const std::int16_t* table, std::size_t n, std::size_t stride, const fixed* in, std::size_t blocks,
                 fixed* out) {
  if (!all_within<10>(in, blocks * n)) return false;
  narrow_tiles<Ops, R, B>::run(table, n, stride, in, blocks, out);
  return true;
}

}  // namespace
}  // namespace zovik::detail
