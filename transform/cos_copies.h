// The direct transforms' copies of `cos`: the same raw values as 16-bit
// integers (every entry lies in -1024 to 1024), once row by row and once
// column by column, so that both direct transforms run as sums along
// contiguous memory that vectorise with 16-bit multiplies.
//
// Each row and column is padded with zeros to a multiple of copy_lanes
// entries, so that the sums can run over whole vectors: a zero entry adds
// floor(0) = 0.
//
// Built and released together with `cos` (make_cos, free_cos); private to the
// transform engine.
#pragma once

#include <cstdint>

namespace zovik::detail {

inline constexpr int copy_lanes = 16;

// N rounded up to a multiple of copy_lanes.
constexpr int padded_length(int n) { return (n + copy_lanes - 1) / copy_lanes * copy_lanes; }

// cos[j][k] for k = 0 to N - 1, then zeros (a row: one sample index, every coefficient).
const std::int16_t* cos_row(int j);

// cos[k][i] for k = 0 to N - 1, then zeros (a column: one coefficient, every sample).
const std::int16_t* cos_column(int i);

}  // namespace zovik::detail
