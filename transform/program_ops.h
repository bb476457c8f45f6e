// The operations of the fast-transform programs, shared by the word-by-word
// interpreter and the decoded plan so that both compute exactly alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "frontend/program_state.h"
#include "transform/dct256_programs.h"
#include "transform/fixed.h"

namespace zovik::detail {

constexpr int operand_words(int code) { return operands_of(code); }

// male_cos[i] * S[a] + male_cos[j] * S[b], each product rounded on its own.
inline std::int32_t rotated(const fixed* cosines, const fixed* S, int a, int b, int i, int j) {
  return wrap_add((cosines[i] * S[a]).raw, (cosines[j] * S[b]).raw);
}

// S[first .. last] = D[first .. last]; nothing when last < first.
inline void synchronise(fixed* S, const fixed* D, int first, int last) {
  if (last < first) return;
  std::memcpy(S + first, D + first, sizeof(fixed) * std::size_t(last - first + 1));
}

// op_sync_all copies window_size entries, as far as the 256-entry arrays go.
inline void synchronise_all(fixed* S, const fixed* D) {
  constexpr int working_size = 256;
  const int n = window_size < working_size ? int(window_size) : working_size;
  synchronise(S, D, 0, n - 1);
}

inline void report_bad_code(int code) { std::fprintf(stderr, "Internal error: bad op-code: %d\n", code); }

}  // namespace zovik::detail
