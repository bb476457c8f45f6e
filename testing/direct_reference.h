// The direct transforms written out plainly, one block at a time, with the
// `fixed` operators and the table's entries in the order the sums are
// defined. The batched pair (direct_dct.h) arranges its loops for speed and
// carries many blocks at once; it is tested against these, value for value.
#pragma once

#include "transform/cos_tables.h"
#include "transform/fixed.h"

namespace zovik {

// X[i] = (fixed_two * acc_i) / fixed(N), acc_i the sum over k of
// x[k] * cos[k][i]; then X[0] = X[0] / fixed_two. N = cos.size(); x and X
// hold N values each and are distinct.
void plain_direct_dct(const direct_cos_table& cos, const fixed* x, fixed* X);

// x[k] = the sum, over the non-zero X[i] in increasing i, of X[i] * cos[k][i].
void plain_direct_idct(const direct_cos_table& cos, const fixed* X, fixed* x);

}  // namespace zovik
