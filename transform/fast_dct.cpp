#include "transform/fast_dct.h"

#include "frontend/program_state.h"
#include "transform/program_interpreter.h"
#include "transform/program_plan.h"

namespace zovik {

namespace {

// The stored programs, decoded on first use; the plans run them exactly as
// the word-by-word interpreter would, with far fewer dispatches.
const detail::program_plan& forward_plan() {
  static const detail::program_plan plan(dct256_program.data());
  return plan;
}

const detail::program_plan& inverse_plan() {
  static const detail::program_plan plan(idct256_program.data());
  return plan;
}

// Runs a stored program through its plan, or word by word should the plan
// have refused it or the window size not be the 256 the plan assumes.
void run_stored(const detail::program_plan& plan, const dct256_words& program, fixed* S, fixed* D) {
  if (plan.usable() && window_size == 256) {
    plan.run(S, D);
  } else {
    interpret_program(program.data(), S, D);
  }
}

}  // namespace

int fast_dct256(fixed* S, fixed* D) {
  run_stored(forward_plan(), dct256_program, S, D);
  // 2/N, raw 8 for N = 256: the product is an arithmetic shift right by 7.
  const fixed scale(2.0 / window_size);
  const int n = window_size < 256 ? int(window_size) : 256;
  for (int i = 0; i < n; ++i) D[i] = scale * D[i];
  return 1;
}

int fast_idct256(fixed* S, fixed* D) {
  run_stored(inverse_plan(), idct256_program, S, D);
  return 1;
}

}  // namespace zovik
