/*
 * Steps through a program in one loop: the code is read and passed, operands are indexed from
 * word[0], and word then moves on past them. Operations read S and write D, so a result can be
 * used by later operations only once a synchronising code has copied it back.
 */
#include "testing/program_interpreter.h"

#include <cstring>

#include "common/arith.h"
#include "transform/dct256_programs.h"
#include "transform/male_cos.h"

namespace zovik {

namespace {

// male_cos[i] * S[a] + male_cos[j] * S[b], each product rounded on its own.
std::int32_t rotated(const fixed* S, int a, int b, int i, int j) {
  return wrap_add((male_cos[std::size_t(i)] * S[a]).raw, (male_cos[std::size_t(j)] * S[b]).raw);
}

// S[first .. last] = D[first .. last]; nothing when last < first.
void synchronise(fixed* S, const fixed* D, int first, int last) {
  if (last < first) return;
  // Both ends are included: first 3 and last 5 copy three entries.
  std::memcpy(S + first, D + first, sizeof(fixed) * std::size_t(last - first + 1));
}

}  // namespace

std::vector<std::int16_t> interpret_program(const std::int16_t* word, fixed* S, fixed* D) {
  std::vector<std::int16_t> invalid;
  for (;;) {
    const std::int16_t code = *word++;
    switch (code) {
      case op_copy: D[word[0]] = S[word[0]]; break;
      case op_move: D[word[0]] = S[word[1]]; break;
      case op_add: D[word[0]].raw = wrap_add(S[word[1]].raw, S[word[2]].raw); break;
      case op_sub: D[word[0]].raw = wrap_sub(S[word[1]].raw, S[word[2]].raw); break;
      case op_rotate: D[word[0]].raw = rotated(S, word[1], word[2], word[3], word[4]); break;
      case op_sync_all: synchronise(S, D, 0, program_entries - 1); break;
      case op_sync_range: synchronise(S, D, word[0], word[1]); break;
      default:
        if (code <= op_end) return invalid;
        invalid.push_back(code);
        break;
    }
    // word is already past the code, so just the operands are left to skip.
    word += operands_of(code);
  }
}

}  // namespace zovik
