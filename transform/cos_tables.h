// The cosine table of the direct transforms, converted to `fixed` once per
// run.
//
// `cos` serves the direct transforms of any window size N: N rows (sample
// index j) of N entries (coefficient index k), cos[j][k] holding
// cos((2j + 1) k pi / (2N)). (The fast transforms' table, male_cos, is
// constant data: transform/male_cos.h.)
//
// It is built on first use and stays until released; a build that fails
// prints its message, leaves the table absent and returns 0.
#pragma once

#include <cstdint>

#include "transform/fixed.h"

namespace zovik {

// Null while absent. Rows and the row array are separate zero-filled
// allocations of N elements each.
extern fixed** cos;

// Builds `cos` for n = window size. Returns 1 at once when the table exists,
// whatever n is (so a run that changes the window size frees it first).
int make_cos(std::uint16_t n);

// Releases `cos` if it exists and leaves it null. Callers pass the window
// size the table was built for.
void free_cos(std::uint16_t n);

}  // namespace zovik
