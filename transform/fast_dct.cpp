#include "transform/fast_dct.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/program_state.h"
#include "transform/cos_tables.h"

namespace zovik {

namespace {

// The working arrays hold 256 entries; a larger window size cannot be copied.
constexpr std::size_t working_size = 256;

void synchronise(const fixed* D, fixed* S, int first, int last) {
  if (last < first) return;
  std::memcpy(S + first, D + first, sizeof(fixed) * std::size_t(last - first + 1));
}

// One operation per iteration: read the code, then its operands.
void interpret(const std::int16_t* word, fixed* S, fixed* D) {
  const fixed* const c = male_cos;
  for (;;) {
    const std::int16_t code = *word++;
    switch (code) {
      case op_copy:
        D[word[0]] = S[word[0]];
        word += 1;
        break;
      case op_move:
        D[word[0]] = S[word[1]];
        word += 2;
        break;
      case op_add:
        D[word[0]].raw = wrap_add(S[word[1]].raw, S[word[2]].raw);
        word += 3;
        break;
      case op_sub:
        D[word[0]].raw = wrap_sub(S[word[1]].raw, S[word[2]].raw);
        word += 3;
        break;
      case op_rotate:
        D[word[0]].raw = wrap_add((c[word[3]] * S[word[1]]).raw, (c[word[4]] * S[word[2]]).raw);
        word += 5;
        break;
      case op_sync_all:
        synchronise(D, S, 0, int(std::min<std::size_t>(window_size, working_size)) - 1);
        break;
      case op_sync_range:
        synchronise(D, S, word[0], word[1]);
        word += 2;
        break;
      default:
        if (code <= op_end) return;
        std::fprintf(stderr, "Internal error: bad op-code: %d\n", code);
        break;
    }
  }
}

}  // namespace

int run_program(const std::int16_t* program, fixed* S, fixed* D) {
  if (!make_male_cos(window_size)) return 0;
  interpret(program, S, D);
  return 1;
}

int fast_dct256(fixed* S, fixed* D) {
  if (!run_program(dct256_program.data(), S, D)) return 0;
  // 2/N, raw 8 for N = 256: the product is an arithmetic shift right by 7.
  const fixed scale(2.0 / window_size);
  const std::size_t n = std::min<std::size_t>(window_size, working_size);
  for (std::size_t i = 0; i < n; ++i) D[i] = scale * D[i];
  return 1;
}

int fast_idct256(fixed* S, fixed* D) { return run_program(idct256_program.data(), S, D); }

}  // namespace zovik
