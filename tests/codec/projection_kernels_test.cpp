// Every path's projection against its definition: each sum takes its
// products in the order of the samples, one at a time, so that every path
// gives the same floats. Sizes from 1 up, around every step of four
// samples and of eight and sixteen sums, so that each partial step is met.
#include "codec/projection_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace zovik {
namespace {

std::vector<float> defined_sums(const std::vector<float>& columns, const std::vector<float>& samples, int n,
                                std::vector<float> sums) {
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) sums[i] += samples[k] * columns[static_cast<std::size_t>(k) * n + i];
  return sums;
}

TEST(ProjectionKernels, EveryPathSumsInTheDefinedOrder) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-130.0f, 130.0f);
  for (const simd_path path : all_simd_paths) {
    if (!runs_here(path)) continue;
    SCOPED_TRACE(name_of(path));
    const projection_kernel project = projection_for(path);
    for (const int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 96, 250, 256}) {
      std::vector<float> columns(static_cast<std::size_t>(n) * n);
      std::vector<float> samples(n);
      std::vector<float> sums(n);
      for (float& c : columns) c = value(random) / 128;
      for (float& s : samples) s = value(random);
      for (float& s : sums) s = value(random);
      const std::vector<float> expected = defined_sums(columns, samples, n, sums);
      project(columns.data(), samples.data(), n, sums.data());
      EXPECT_EQ(std::memcmp(sums.data(), expected.data(), sums.size() * sizeof(float)), 0) << "n = " << n;
    }
  }
}

}  // namespace
}  // namespace zovik
