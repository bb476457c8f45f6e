// The cosine table of the fast 256-point transforms, made while compiling.
//
// male_cos[u] is cos(u pi / 512) as a `fixed` (the value times 1024,
// truncated toward zero) for u = 0 to 1024: one whole period in steps of
// pi / 512. Three zeros follow that no program reads; the programs read
// entries 1 to 1021.
#pragma once

#include <array>
#include <cstddef>

#include "transform/fixed.h"

namespace zovik {

// 4N + 4 entries for N = 256.
inline constexpr std::size_t male_cos_size = 1028;

using male_cos_table = std::array<fixed, male_cos_size>;

extern const male_cos_table male_cos;

}  // namespace zovik
