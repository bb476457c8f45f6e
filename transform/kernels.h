// The kernels behind the batched transforms, one set per processor path.
//
// Each set is written once in lane_kernels.h and compiled by its own
// translation unit for its processor: kernels_portable.cpp for any,
// kernels_avx2.cpp and kernels_avx512.cpp for x86-64. The transforms pick a
// set once, when they are made (kernels_for); the tests call the kernels
// directly to compare every path with the word interpreter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/fixed.h"
#include "transform/simd_path.h"
#include "transform/slot_program.h"

namespace zovik::detail {

struct transform_kernels {
  // Blocks that run_program carries at once, one in each lane.
  std::size_t lanes;

  // Runs a resolved program (slot_program.h) of one that is_runnable
  // accepts on `blocks` (1 to lanes) blocks of 256 values, block b at
  // in + 256 b, and writes each block's final D to out + 256 b: what
  // interpret_program leaves in D with S the block and D all zeros at the
  // start. Each group of blocks is read in whole before anything is
  // written, so out may be in itself.
  void (*run_program)(const slot_program& program, const fixed* in, fixed* out, std::size_t blocks);

  // The sums of the direct transforms over one copy of a cosine table
  // (direct_cos_table::rows16 or columns16): for each block b < blocks and
  // each row r < rows,
  //   out[b rows + r] = sum over k < stride of in[b stride + k] * table[r stride + k],
  // each product a `fixed` product (the low 32 bits of the raw product
  // shifted right arithmetically by 10), the sum in 32 bits. stride is a
  // multiple of direct_cos_table::row_unit.
  //
  // sums_16 takes 16-bit values: with |table| <= 1024 no product or sum
  // can wrap, and the sums need only 32-bit lanes of 16-bit products.
  void (*sums_16)(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int16_t* in,
                  std::size_t blocks, fixed* out);
  // sums_32 takes any values; products and sums wrap.
  void (*sums_32)(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int32_t* in,
                  std::size_t blocks, fixed* out);

  // The same sums taken down the columns of a copy, for blocks of n values
  // in -1024 to 1023, block b at in + n b: for each block b < blocks and
  // each k < n,
  //   out[b n + k] = sum over j < n of in[b n + j] * table[j stride + k],
  // the table having n rows of stride entries (stride a multiple of
  // direct_cos_table::row_unit, the entries past n zero). Each group of
  // blocks is read in whole before its sums are written, so out may be in.
  // When any of the values lies outside that range, false, and nothing is
  // written.
  bool (*narrow_sums)(const std::int16_t* table, std::size_t n, std::size_t stride, const fixed* in,
                      std::size_t blocks, fixed* out);
};

extern const transform_kernels portable_kernels;
// Only in builds for x86-64; run only where runs_here says so.
extern const transform_kernels avx2_kernels;
extern const transform_kernels avx512_kernels;

// The set of a path that runs here (see usable_simd_path).
const transform_kernels& kernels_for(simd_path path);

}  // namespace zovik::detail
