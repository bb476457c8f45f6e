// A program of the fast transforms with its working arrays resolved into
// value slots, once, before it runs.
//
// Which entry of S or D an operation reads or writes, and which values a
// copy or a synchronisation moves, depend on the program alone, never on
// the data. So the bookkeeping of the two arrays can be done once, on
// indices: every entry e owns two slots (e and e + 256) and slot 512 holds
// zero. S[e] and D[e] each name the slot that holds their value; at the
// start S[e] is slot e (the block) and D[e] the zero slot. Then
//
//   copy D[d] = S[d]          D[d] names S[d]'s slot, nothing is moved
//   sync S[i..j] = D[i..j]    S[e] names D[e]'s slot, nothing is moved
//   move, add, sub, rotate    the value goes to the slot of d that S[d] does
//                             not name, so S keeps its values for the rest
//                             of the pass, as the parallel assignment of a
//                             pass requires
//
// and what is left is a list of the value operations with their slots (a
// move copies the value: only entry d's names ever point to entry d's slots)
// and, at the end, the slot of every entry of D. Running that list gives
// D exactly as running the words does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transform/dct256_programs.h"

namespace zovik {

inline constexpr int slot_count = 2 * program_entries + 1;
inline constexpr std::uint16_t zero_slot = 2 * program_entries;

struct slot_op {
  std::int16_t code;         // op_move, op_add, op_sub, op_rotate; op_end after the last
  std::uint16_t to;          // the slot written
  std::uint16_t a, b;        // the slots read (b unused by a move)
  std::int16_t ci, cj;       // the male_cos entries of a rotation
};

// A resolved program as the kernels run it: its operations up to and
// including the op_end one, and the slot of each entry of D at the end.
struct slot_program {
  const slot_op* ops;
  const std::uint16_t* result;
};

namespace detail {

// Resolves a runnable program, handing each value operation to add(op) and,
// after the end word, the slot of D[e] to finish(names of D).
template <class Add, class Finish>
constexpr void resolve_program(const std::int16_t* word, Add add, Finish finish) {
  std::array<std::uint16_t, program_entries> S{}, D{};
  for (int e = 0; e < program_entries; ++e) {
    S[e] = static_cast<std::uint16_t>(e);
    D[e] = zero_slot;
  }
  const auto free_slot = [&](int d) {
    return static_cast<std::uint16_t>(S[d] == d ? d + program_entries : d);
  };
  for (;;) {
    const int code = *word;
    if (code <= op_end) break;
    const std::int16_t* w = word + 1;
    switch (code) {
      case op_copy:
        D[w[0]] = S[w[0]];
        break;
      case op_sync_all:
      case op_sync_range: {
        const int first = code == op_sync_all ? 0 : w[0], last = code == op_sync_all ? program_entries - 1 : w[1];
        for (int e = first; e <= last; ++e) S[e] = D[e];
        break;
      }
      default: {
        slot_op op{static_cast<std::int16_t>(code), free_slot(w[0]), S[w[1]], 0, 0, 0};
        if (code != op_move) op.b = S[w[2]];
        if (code == op_rotate) op.ci = w[3], op.cj = w[4];
        D[w[0]] = op.to;
        add(op);
      }
    }
    word += 1 + operands_of(code);
  }
  add(slot_op{op_end, 0, 0, 0, 0, 0});
  finish(D);
}

}  // namespace detail

// The value operations of a runnable program, the op_end one included.
constexpr std::size_t slot_ops_in(const std::int16_t* program) {
  std::size_t count = 0;
  detail::resolve_program(program, [&](const slot_op&) { ++count; }, [](const auto&) {});
  return count;
}

// A resolved program held in arrays of a size known while compiling.
template <std::size_t Ops>
struct fixed_slot_program {
  std::array<slot_op, Ops> ops{};
  std::array<std::uint16_t, program_entries> result{};

  constexpr slot_program view() const { return {ops.data(), result.data()}; }
};

template <std::size_t Ops>
constexpr fixed_slot_program<Ops> resolve_fixed(const std::int16_t* program) {
  fixed_slot_program<Ops> resolved;
  std::size_t at = 0;
  detail::resolve_program(
      program, [&](const slot_op& op) { resolved.ops[at++] = op; }, [&](const auto& D) { resolved.result = D; });
  return resolved;
}

// A resolved program of any length, for programs made at run time.
struct slot_program_buffer {
  std::vector<slot_op> ops;
  std::array<std::uint16_t, program_entries> result{};

  explicit slot_program_buffer(const std::int16_t* program) {
    detail::resolve_program(
        program, [&](const slot_op& op) { ops.push_back(op); }, [&](const auto& D) { result = D; });
  }
  constexpr slot_program view() const { return {ops.data(), result.data()}; }
};

// The stored programs of dct256_programs.h, resolved while compiling.
extern const slot_program dct256_slots;
extern const slot_program idct256_slots;

}  // namespace zovik
