// The batched kernels, written once for any number of lanes.
//
// The fast transforms' kernel carries several blocks at once, one block in
// each lane: every operation of a program acts on entry e of all the blocks
// together. The direct transforms' kernels sum along table rows, a stretch
// of entries at a time. The compiler turns each loop over the lanes into
// vector instructions.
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
// is laid out differently on processors with and without wide vectors.
template <std::size_t L>
lane_entry<L> sum(const lane_entry<L>& a, const lane_entry<L>& b) {
  lane_entry<L> r;
  for (std::size_t l = 0; l < L; ++l) r.lane[l] = wrap_add(a.lane[l], b.lane[l]);
  return r;
}

template <std::size_t L>
lane_entry<L> difference(const lane_entry<L>& a, const lane_entry<L>& b) {
  lane_entry<L> r;
  for (std::size_t l = 0; l < L; ++l) r.lane[l] = wrap_sub(a.lane[l], b.lane[l]);
  return r;
}

// ci * a + cj * b with both products `fixed` products: the low 32 bits of
// the raw product shifted right arithmetically by 10, each on its own.
template <std::size_t L>
lane_entry<L> rotation(std::int32_t ci, const lane_entry<L>& a, std::int32_t cj, const lane_entry<L>& b) {
  lane_entry<L> r;
  for (std::size_t l = 0; l < L; ++l)
    r.lane[l] = wrap_add(asr(wrap_mul(ci, a.lane[l]), 10), asr(wrap_mul(cj, b.lane[l]), 10));
  return r;
}

// The working arrays of a program run on L blocks, with the values held
// apart from the arrays. S[e] and D[e] point to where entry e's values are:
// one of the entry's own two slots, or the shared zero. A copy (D[d] = S[d])
// and a synchronisation (S = D over a range) then only move pointers, and a
// computed value of D[d] goes to the slot of d that S[d] does not use, so
// that S keeps its values through the pass, as the parallel assignment of a
// pass requires. Only entry d's pointers ever point to entry d's slots: a
// move (D[d] = S[s]) copies the value.
template <std::size_t L>
struct lane_arrays {
  lane_entry<L> slot[2][block_entries];
  lane_entry<L> zero;
  const lane_entry<L>* S[block_entries];
  const lane_entry<L>* D[block_entries];

  // S holds the blocks, loaded into the first slots; D is all zeros.
  template <class Moves>
  void start(const fixed* in, std::size_t blocks) {
    Moves::load(slot[0], in, blocks);
    for (std::size_t l = 0; l < L; ++l) zero.lane[l] = 0;
    for (std::size_t e = 0; e < block_entries; ++e) {
      S[e] = &slot[0][e];
      D[e] = &zero;
    }
  }

  // Sets D[d] to v, leaving S[d] as it is.
  void put(int d, const lane_entry<L>& v) {
    lane_entry<L>* const free = S[d] == &slot[0][d] ? &slot[1][d] : &slot[0][d];
    *free = v;
    D[d] = free;
  }

  // S[first .. last] = D[first .. last]; nothing when last < first.
  void synchronise(int first, int last) {
    for (int e = first; e <= last; ++e) S[e] = D[e];
  }
};

// The program's words read one by one, as interpret_program reads them, each
// operation done on all lanes. Consecutive operations with the same code,
// such as the butterflies of a split or the rotations of a stage, run as
// one loop: one dispatch per run rather than one per operation, and a loop
// branch the processor predicts. A runnable program has no invalid code and
// no operand outside the arrays, so nothing is checked.
template <std::size_t L>
void interpret_lanes(const std::int16_t* word, lane_arrays<L>& a) {
  const fixed* const cosine = male_cos.data();
  for (;;) {
    switch (*word) {
      case op_copy:
        do {
          a.D[word[1]] = a.S[word[1]];
          word += 2;
        } while (*word == op_copy);
        break;
      case op_move:
        do {
          a.put(word[1], *a.S[word[2]]);
          word += 3;
        } while (*word == op_move);
        break;
      case op_add:
        do {
          a.put(word[1], sum(*a.S[word[2]], *a.S[word[3]]));
          word += 4;
        } while (*word == op_add);
        break;
      case op_sub:
        do {
          a.put(word[1], difference(*a.S[word[2]], *a.S[word[3]]));
          word += 4;
        } while (*word == op_sub);
        break;
      case op_rotate:
        do {
          a.put(word[1], rotation(cosine[word[4]].raw, *a.S[word[2]], cosine[word[5]].raw, *a.S[word[3]]));
          word += 6;
        } while (*word == op_rotate);
        break;
      case op_sync_all:
        a.synchronise(0, program_entries - 1);
        word += 1;
        break;
      case op_sync_range:
        a.synchronise(word[1], word[2]);
        word += 3;
        break;
      default:
        return;  // the end word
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

// transform_kernels::run_program for L lanes.
template <std::size_t L, class Moves>
void run_program_lanes(const std::int16_t* program, const fixed* in, fixed* out, std::size_t blocks) {
  lane_arrays<L> arrays;
  arrays.template start<Moves>(in, blocks);
  interpret_lanes<L>(program, arrays);
  Moves::store(out, arrays.D, blocks);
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
// direct ones' sums.
template <std::size_t L, std::size_t W, class Moves = lane_moves<L>>
constexpr transform_kernels lane_kernels() {
  static_assert(direct_cos_table::row_unit % W == 0);
  return {L, &run_program_lanes<L, Moves>, &sums_16_lanes<W>, &sums_32_lanes<W>};
}

}  // namespace
}  // namespace zovik::detail
