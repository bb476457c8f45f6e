// The fast 256-point DCT pair: the stored programs of dct256_programs.h run
// by one interpreter over two working arrays of 256 `fixed` values.
//
// The forward pair computes D[0] = cos(pi/4) sum S[k] and
// D[i] = sum S[k] cos((2k+1) i pi / 512), then scales by 2/N, so its first
// coefficient is sqrt(2) times that of direct_dct; the inverse is the
// transposed flowgraph without scaling. A block must therefore be inverted by
// the pair that transformed it.
//
// Preconditions: window_size is 256, S and D are distinct arrays of 256
// values. Both transforms destroy S.
#pragma once

#include <cstdint>

#include "transform/dct256_programs.h"
#include "transform/fixed.h"

namespace zovik {

// Returns 1.
int fast_dct256(fixed* S, fixed* D);

// Returns 1.
int fast_idct256(fixed* S, fixed* D);

}  // namespace zovik
