// The batched kernels, written once for any number of lanes.
//
// A kernel carries several blocks at once, one block in each lane: every
// operation of a program acts on entry e of all the blocks together, which
// the compiler turns into vector instructions, 32-bit lanes throughout.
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

template <std::size_t L>
lane_entry<L> sum(lane_entry<L> a, const lane_entry<L>& b) {
  for (std::size_t l = 0; l < L; ++l) a.lane[l] = wrap_add(a.lane[l], b.lane[l]);
  return a;
}

template <std::size_t L>
lane_entry<L> difference(lane_entry<L> a, const lane_entry<L>& b) {
  for (std::size_t l = 0; l < L; ++l) a.lane[l] = wrap_sub(a.lane[l], b.lane[l]);
  return a;
}

// ci * a + cj * b with both products `fixed` products: the low 32 bits of
// the raw product shifted right arithmetically by 10, each on its own.
template <std::size_t L>
lane_entry<L> rotation(std::int32_t ci, lane_entry<L> a, std::int32_t cj, const lane_entry<L>& b) {
  for (std::size_t l = 0; l < L; ++l)
    a.lane[l] = wrap_add(asr(wrap_mul(ci, a.lane[l]), 10), asr(wrap_mul(cj, b.lane[l]), 10));
  return a;
}

// S[first .. last] = D[first .. last]; nothing when last < first.
template <std::size_t L>
void synchronise(lane_entry<L>* S, const lane_entry<L>* D, int first, int last) {
  for (int e = first; e <= last; ++e) S[e] = D[e];
}

// The program's words read one by one, as interpret_program reads them, each
// operation done on all lanes. Consecutive operations with the same code,
// such as the butterflies of a split or the rotations of a stage, run as
// one loop: one dispatch per run rather than one per operation, and a loop
// branch the processor predicts. A runnable program has no invalid code and
// no operand outside the arrays, so nothing is checked.
template <std::size_t L>
void interpret_lanes(const std::int16_t* word, lane_entry<L>* S, lane_entry<L>* D) {
  const fixed* const cosine = male_cos.data();
  for (;;) {
    switch (*word) {
      case op_copy:
        do {
          D[word[1]] = S[word[1]];
          word += 2;
        } while (*word == op_copy);
        break;
      case op_move:
        do {
          D[word[1]] = S[word[2]];
          word += 3;
        } while (*word == op_move);
        break;
      case op_add:
        do {
          D[word[1]] = sum(S[word[2]], S[word[3]]);
          word += 4;
        } while (*word == op_add);
        break;
      case op_sub:
        do {
          D[word[1]] = difference(S[word[2]], S[word[3]]);
          word += 4;
        } while (*word == op_sub);
        break;
      case op_rotate:
        do {
          D[word[1]] = rotation(cosine[word[4]].raw, S[word[2]], cosine[word[5]].raw, S[word[3]]);
          word += 6;
        } while (*word == op_rotate);
        break;
      case op_sync_all:
        synchronise(S, D, 0, program_entries - 1);
        word += 1;
        break;
      case op_sync_range:
        synchronise(S, D, word[1], word[2]);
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
  static void store(fixed* out, const lane_entry<L>* D, std::size_t blocks) {
    for (std::size_t b = 0; b < blocks; ++b)
      for (std::size_t e = 0; e < block_entries; ++e) out[b * block_entries + e].raw = D[e].lane[b];
  }
};

// transform_kernels::run_program for L lanes.
template <std::size_t L, class Moves>
void run_program_lanes(const std::int16_t* program, const fixed* in, fixed* out, std::size_t blocks) {
  lane_entry<L> S[block_entries], D[block_entries] = {};
  Moves::load(S, in, blocks);
  interpret_lanes<L>(program, S, D);
  Moves::store(out, D, blocks);
}

template <std::size_t L, class Moves = lane_moves<L>>
constexpr transform_kernels lane_kernels() {
  return {L, &run_program_lanes<L, Moves>};
}

}  // namespace
}  // namespace zovik::detail
