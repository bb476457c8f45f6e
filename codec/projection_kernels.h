// The tuned encoder's projection of a block's wanted samples onto the
// coefficients (tuned_block_encoder.h), its costliest loop, one version
// per processor path. Every version computes the same sums, bit for bit:
// each sum is taken in the order of the samples, one product at a time,
// and the versions differ only in how many sums one step carries.
#pragma once

#include "transform/simd_path.h"

namespace zovik {

// sums[i] += samples[k] * columns[k * n + i] for k = 0, 1, ... n - 1 in
// turn, for each i < n.
using projection_kernel = void (*)(const float* columns, const float* samples, int n, float* sums);

namespace detail {
extern const projection_kernel portable_projection;
// Only in builds for x86-64; used only where runs_here says so.
extern const projection_kernel avx2_projection;
extern const projection_kernel avx512_projection;
}  // namespace detail

// The version of `path` if it runs here, otherwise that of the widest path
// that does.
projection_kernel projection_for(simd_path path);

}  // namespace zovik
