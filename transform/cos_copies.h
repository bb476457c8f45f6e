// The direct transforms' view of `cos`: the same values stored column by
// column, so that both direct loops walk contiguous memory.
//
// Built and released together with `cos` (make_cos, free_cos); private to the
// transform engine.
#pragma once

#include "transform/fixed.h"

namespace zovik::detail {

// cos[k][i] for k = 0 to N - 1, contiguous; valid while `cos` exists and for
// i below the N it was built for.
const fixed* cos_column(int i);

}  // namespace zovik::detail
