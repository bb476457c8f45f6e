// The cosine tables of the transforms, converted to `fixed` once per run.
//
// `cos` serves the direct transforms of any window size N: N rows (sample
// index j) of N entries (coefficient index k), cos[j][k] holding
// cos((2j + 1) k pi / (2N)). `male_cos` serves the fast 256-point transforms:
// male_cos[j] = cos(j pi / (2N)) for j = 0 to 4N, one whole period, followed
// by three unused zero entries.
//
// Both are built on first use and stay until released; a build that fails
// prints its message, leaves the table absent and returns 0.
#pragma once

#include <cstdint>

#include "transform/fixed.h"

namespace zovik {

// Null while absent. Rows and the row array are separate zero-filled
// allocations of N elements each.
extern fixed** cos;
// Null while absent. One zero-filled allocation of 4N + 4 elements.
extern fixed* male_cos;

// Builds `cos` for n = window size. Returns 1 at once when the table exists,
// whatever n is (so a run that changes the window size frees it first).
int make_cos(std::uint16_t n);

// Releases `cos` if it exists and leaves it null. Callers pass the window
// size the table was built for.
void free_cos(std::uint16_t n);

// Builds `male_cos` for n = window size (256 wherever it is used). Returns 1
// at once when the table exists.
int make_male_cos(std::uint16_t n);

// Releases `male_cos` if it exists and leaves it null.
void free_male_cos();

namespace detail {

// The number of times male_cos has been built in this run: it changes
// whenever a new table replaces a released one, so that copies of its values
// know when to refresh.
unsigned long male_cos_builds();

}  // namespace detail

}  // namespace zovik
