// The batched kernels, written once for any number of lanes.
//
// The fast transforms' kernel carries several blocks at once, one block in
// each lane: every value operation of a resolved program (slot_program.h)
// acts on one slot of all the blocks together. The direct transforms'
// kernels here sum along table rows, a stretch of entries at a time (the
// 16-bit sums of batches go through split_sums.h). The compiler turns each
// loop over the lanes into vector instructions.
// Included only by the kernels_*.cpp files, each compiled for its processor
// with the lane count that fills its vectors.
//
// Everything here has internal linkage on purpose: each of those files gets
// copies of its own, compiled with its own instruction set. Shared
// (inline or template) copies would be merged by the linker into one, which
// could hand AVX-512 code to a processor without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/arith.h"
#include "transform/cos_tables.h"
#include "transform/dct256_programs.h"
#include "transform/fixed.h"
#include "transform/kernels.h"
#include "transform/male_cos.h"
#include "transform/slot_program.h"

namespace zovik::detail {
namespace {

// The entries of a block of the fast transforms.
constexpr std::size_t block_entries = std::size_t(program_entries);

// Entry e of the working array of L blocks: block b's value in lane b.
template <std::size_t L>
struct alignas(4 * L) lane_entry {
  std::int32_t lane[L];
};

// Entries are passed by reference: a vector-aligned value passed by value
// is laid out differently on processors with and without wide vectors. The
// result goes straight to its slot, which is never one of the slots read
// (slot_program.h), so the compiler may keep the lanes in registers.
template <std::size_t L>
void put_sum(lane_entry<L>& __restrict r, const lane_entry<L>& a, const lane_entry<L>& b) {
  for (std::size_t l = 0; l < L; ++l) r.lane[l] = wrap_add(a.lane[l], b.lane[l]);
}

template <std::size_t L>
void put_difference(lane_entry<L>& __restrict r, const lane_entry<L>& a, const lane_entry<L>& b) {
  for (std::size_t l = 0; l < L; ++l) r.lane[l] = wrap_sub(a.lane[l], b.lane[l]);
}

// ci * a + cj * b with both products `fixed` products: the low 32 bits of
// the raw product shifted right arithmetically by 10, each on its own.
template <std::size_t L>
void put_rotation(lane_entry<L>& __restrict r, std::int32_t ci, const lane_entry<L>& a, std::int32_t cj,
                  const lane_entry<L>& b) {
  for (std::size_t l = 0; l < L; ++l)
    r.lane[l] = wrap_add(asr(wrap_mul(ci, a.lane[l]), 10), asr(wrap_mul(cj, b.lane[l]), 10));
}

// The operations of a resolved program (slot_program.h), each done on all
// lanes. Consecutive operations with the same code, such as the butterflies
// of a split or the rotations of a stage, run as one loop: one dispatch per
// run rather than one per operation, and a loop branch the processor
// predicts. The list ends with an op_end operation.
template <std::size_t L>
void run_slots(const slot_op* op, lane_entry<L>* slot) {
  const fixed* const cosine = male_cos.data();
  for (;;) {
    switch (op->code) {
      case op_move:
        do {
          slot[op->to] = slot[op->a];
          ++op;
        } while (op->code == op_move);
        break;
      case op_add:
        do {
          put_sum(slot[op->to], slot[op->a], slot[op->b]);
          ++op;
        } while (op->code == op_add);
        break;
      case op_sub:
        do {
          put_difference(slot[op->to], slot[op->a], slot[op->b]);
          ++op;
        } while (op->code == op_sub);
        break;
      case op_rotate:
        do {
          put_rotation(slot[op->to], cosine[op->ci].raw, slot[op->a], cosine[op->cj].raw, slot[op->b]);
          ++op;
        } while (op->code == op_rotate);
        break;
      default:
        return;  // op_end
    }
  }
}

// Moving blocks (one after another in memory) into lanes and back, value by
// value. Lanes without a block get zeros, whose results are dropped. The
// x86 kernels replace these with transposes of whole vectors.
template <std::size_t L>
struct lane_moves {
  static void load(lane_entry<L>* S, const fixed* in, std::size_t blocks) {
    for (std::size_t e = 0; e < block_entries; ++e)
      for (std::size_t b = 0; b < L; ++b) S[e].lane[b] = b < blocks ? in[b * block_entries + e].raw : 0;
  }
  static void store(fixed* out, const lane_entry<L>* const* D, std::size_t blocks) {
    for (std::size_t b = 0; b < blocks; ++b)
      for (std::size_t e = 0; e < block_entries; ++e) out[b * block_entries + e].raw = D[e]->lane[b];
  }
};

// transform_kernels::run_program for L lanes. The blocks go to slots 0 to
// 255, which S names at the start; a slot is read only once it holds a
// value.
template <std::size_t L, class Moves>
void run_program_lanes(const slot_program& program, const fixed* in, fixed* out, std::size_t blocks) {
  lane_entry<L> slot[slot_count];
  Moves::load(slot, in, blocks);
  for (std::size_t l = 0; l < L; ++l) slot[zero_slot].lane[l] = 0;
  run_slots<L>(program.ops, slot);
  const lane_entry<L>* D[block_entries];
  for (std::size_t e = 0; e < block_entries; ++e) D[e] = &slot[program.result[e]];
  Moves::store(out, D, blocks);
}

// The direct transforms' sums, along contiguous rows: W partial sums, one
// per lane, over each stretch of W entries, added up at the end of the row.
// Each table row is used for every block while it is at hand.
template <std::size_t W>
std::int32_t total(const std::int32_t (&part)[W]) {
  std::int32_t sum = 0;
  for (std::size_t l = 0; l < W; ++l) sum = wrap_add(sum, part[l]);
  return sum;
}

// With |x| <= 2^15 and |c| <= 2^10 each product is at most 2^25 in size,
// each shifted product at most 2^15 and a row of 256 of them at most 2^23:
// plain int arithmetic is exact, and the compiler may use 16-bit multiplies.
template <std::size_t W>
void sums_16_lanes(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int16_t* in,
                   std::size_t blocks, fixed* out) {
  for (std::size_t r = 0; r < rows; ++r) {
    const std::int16_t* const c = table + r * stride;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::int16_t* const x = in + b * stride;
      std::int32_t part[W] = {};
      for (std::size_t k = 0; k < stride; k += W)
        for (std::size_t l = 0; l < W; ++l) part[l] += asr(std::int32_t{x[k + l]} * c[k + l], 10);
      out[b * rows + r].raw = total(part);
    }
  }
}

template <std::size_t W>
void sums_32_lanes(const std::int16_t* table, std::size_t rows, std::size_t stride, const std::int32_t* in,
                   std::size_t blocks, fixed* out) {
  for (std::size_t r = 0; r < rows; ++r) {
    const std::int16_t* const c = table + r * stride;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::int32_t* const x = in + b * stride;
      std::int32_t part[W] = {};
      for (std::size_t k = 0; k < stride; k += W)
        for (std::size_t l = 0; l < W; ++l) part[l] = wrap_add(part[l], asr(wrap_mul(x[k + l], c[k + l]), 10));
      out[b * rows + r].raw = total(part);
    }
  }
}

// The kernels of L lanes for the fast transforms and of W lanes for the
// direct ones' sums; each kernels_*.cpp adds its own narrow_sums.
template <std::size_t L, std::size_t W, class Moves = lane_moves<L>>
constexpr transform_kernels lane_kernels() {
  static_assert(direct_cos_table::row_unit % W == 0);
  return {L, &run_program_lanes<L, Moves>, &sums_16_lanes<W>, &sums_32_lanes<W>, nullptr};
}

}  // namespace
}  // namespace zovik::detail
