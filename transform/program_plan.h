// A program of the fast transforms decoded once into a plan of under two
// hundred steps, each of which runs many operations with one
// dispatch.
//
// The plan does exactly what the word-by-word interpreter does with the same
// words; it is derived from them by the general rules below and holds no
// knowledge of any particular program.
//
// 1. Reordering within a pass. Every operation of a pass reads S and writes
//    D, and nothing reads D before the synchronising operation that closes
//    the pass, so operations with distinct destinations may run in any order.
//    Where a pass writes one destination twice, the plan closes its group of
//    operations before the second write, so the order of the two is kept.
// 2. Runs. The operations of a group are gathered by code and sorted by
//    destination. A maximal stretch of them whose destinations rise by 1 and
//    whose first and second sources each rise or each fall by 1 is a run (a
//    single operation is a run of length 1).
// 3. Nests. Runs of one code, length and direction that repeat with
//    constant steps of their first destination and of both first sources
//    form a nest: R repetitions of a run of L operations. A nest is one step,
//    a loop over contiguous memory that the compiler vectorises (a falling
//    source is read backwards). Operations left in nests of fewer than
//    shortest_nest operations are gathered into one list per code and group,
//    run by a scalar loop over byte indices.
// 4. Copies that change nothing are dropped. The plan follows, entry by
//    entry, whether D[e] is known to equal S[e]: not at the start (the
//    caller's D is arbitrary); after a synchronising operation that covers e
//    it is; an op_copy of e, or an op_move of e from e, leaves it so; any
//    other write to D[e] ends it. S changes only by synchronisation. An
//    op_copy of e (or op_move of e from e) met while D[e] is known to equal
//    S[e] would store the value D[e] already holds, so it is left out: D and
//    S are the same at every later point with or without it. The copies that
//    remain run as moves of an entry onto itself.
// 5. Synchronisation copies only what differs. A synchronising operation
//    copies D[e] into S[e] only for the entries e not known to agree (rule
//    4): copying an equal value changes nothing. The entries it copies are
//    gathered into a few ranges.
// 6. Cosine values. A rotation's two cosine indices are resolved to the
//    values of male_cos when the plan is made, and stored in the plan in the
//    order the rotations run, so the kernels read them contiguously.
// 7. An invalid code stays a step of its own that reports itself when the
//    plan runs.
//
// Decoding allocates; running allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transform/dct256_programs.h"
#include "transform/fixed.h"

namespace zovik::detail {

class program_plan {
 public:
  // Nests of fewer operations than this go into the scalar lists.
  static constexpr int shortest_nest = 4;
  // Synchronisation copies entries that need no copy when fewer than this
  // many of them lie between entries that do (rule 5).
  static constexpr int sync_gap = 8;

  // Decodes the words up to the first code of 0 or below.
  explicit program_plan(const std::int16_t* program);

  // False when an operand lies outside the working arrays (0 to 255) or
  // male_cos of N = 256 (0 to 1027), or the program is too long for the
  // plan's 16-bit offsets; such a program is not planned.
  bool usable() const { return usable_; }

  // Runs the plan on S (read, synchronised) and D (written), distinct arrays
  // of 256 entries. window_size must be 256: the plan takes op_sync_all to
  // copy all 256 entries.
  void run(fixed* S, fixed* D) const;

  // Operations the plan executes (those not dropped by rule 4), how many of
  // them run in nests rather than in the scalar lists, and the steps.
  std::size_t operations() const { return operations_; }
  std::size_t operations_in_nests() const { return operations_in_nests_; }
  std::size_t steps() const { return steps_.size(); }

  // One dispatch of the plan.
  struct step {
    std::uint8_t routine;   // what the step does, see program_plan.cpp
    std::uint8_t d;         // a nest's first destination; a synchronisation's first entry
    std::uint8_t a;         // a nest's first source
    std::uint8_t b;         // a nest's first second source
    std::int16_t code;      // the code an invalid-code step reports
    std::uint16_t count;    // repetitions of a nest; operations of a list; entries of a synchronisation
    std::uint16_t length;   // operations in each repetition of a nest
    std::int16_t step_d;    // what each repetition of a nest adds to d,
    std::int16_t step_a;    // to a
    std::int16_t step_b;    // and to b
    std::uint16_t list;     // offset of a list's operands in the index arrays
    std::uint16_t cosines;  // offset of the step's first rotation in the cosine arrays
  };

  // A decoded operation: code and operands (a move has b = a, a copy of d
  // becomes a move with a = b = d).
  struct operation {
    std::int16_t code;
    std::uint8_t d, a, b;
    std::uint16_t i, j;
  };

 private:
  void flush(std::vector<operation>& pass);
  void emit(std::vector<operation>& ops, std::int16_t code);
  void add_sync(int first, int last, std::array<bool, 256>& agrees);
  void add_cosines(const operation& op);
  void resolve_cosines();

  std::vector<step> steps_;
  // The operands of list operations, one array per operand position.
  std::vector<std::uint8_t> list_d_, list_a_, list_b_;
  // Cosine indices of every rotation in running order, and their values.
  std::vector<std::uint16_t> cosine_i_, cosine_j_;
  std::vector<std::int32_t> value_i_, value_j_;
  std::size_t operations_ = 0;
  std::size_t operations_in_nests_ = 0;
  bool usable_ = true;
};

}  // namespace zovik::detail
