// The projection of projection_kernels.h, written once as plain loops that
// each file including it compiles for its own instruction set; the
// compiler spreads the sums over its vectors. Included only by the
// projection_kernels_*.cpp files.
//
// Internal linkage on purpose: each of those files gets its own copy,
// compiled with its own instructions, where a shared inline copy could be
// merged by the linker into one built for the wrong processor.
#pragma once

namespace zovik {
namespace {

// Four samples per pass over the sums, each sum still taking its products
// in the order of the samples: the same sums, with a quarter of the loads
// and stores of them.
void project_columns(const float* columns, const float* samples, int n, float* sums) {
  const auto stride = static_cast<long>(n);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const float* __restrict c0 = columns + k * stride;
    const float* __restrict c1 = c0 + stride;
    const float* __restrict c2 = c1 + stride;
    const float* __restrict c3 = c2 + stride;
    float* __restrict out = sums;
    const float s0 = samples[k];
    const float s1 = samples[k + 1];
    const float s2 = samples[k + 2];
    const float s3 = samples[k + 3];
    for (int i = 0; i < n; ++i) {
      float sum = out[i];
      sum += s0 * c0[i];
      sum += s1 * c1[i];
      sum += s2 * c2[i];
      sum += s3 * c3[i];
      out[i] = sum;
    }
  }
  for (; k < n; ++k) {
    const float* __restrict column = columns + k * stride;
    float* __restrict out = sums;
    const float sample = samples[k];
    for (int i = 0; i < n; ++i) out[i] += sample * column[i];
  }
}

}  // namespace
}  // namespace zovik
