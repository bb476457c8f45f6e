// The direct DCT-II / DCT-III pair for any window size N from 1 to 256,
// evaluated as the full N x N sums over the table `cos`.
//
// forward: X[0] = (1/N) sum x[k], X[i] = (2/N) sum x[k] cos((2k+1) i pi / 2N);
// inverse: x[k] = sum X[i] cos((2k+1) i pi / 2N), which undoes the forward
// transform without further scaling. N is read from `window_size` on every
// call; both arrays hold N values, belong to the caller and must be distinct.
// `cos`, built by the first call, serves the window size it was built for: a
// caller that changes window_size releases it first (free_cos).
#pragma once

#include "transform/fixed.h"

namespace zovik {

// 2 as a fixed value (raw 2048), made from the double 2.0.
extern const fixed fixed_two;

// Returns 1, or 0 when `cos` could not be built (the message is printed and
// X is not touched). x is left unchanged.
int direct_dct(const fixed* x, fixed* X);

// Returns 1, or 0 when `cos` could not be built (the message is printed and
// x is not touched). X is left unchanged.
int direct_idct(const fixed* X, fixed* x);

}  // namespace zovik
