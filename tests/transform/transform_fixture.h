// Shared pieces of the transform tests: table memory that counts and can
// fail, blocks of the kinds the transforms must treat alike, the paths this
// machine runs, and double-precision reference transforms.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

#include "transform/fixed.h"
#include "transform/simd_path.h"
#include "transform/table_memory.h"

namespace zovik::transform_testing {

constexpr double pi = 3.141592653589793;

// Table memory that counts what it hands out and can fail the request with
// a given 1-based number (0: none fails). The counts are the test's
// bookkeeping, kept through the const operations of the interface.
class counting_memory final : public table_memory {
 public:
  void* allocate(std::size_t bytes) const override {
    requests.push_back(bytes);
    if (int(requests.size()) == fail_at) return nullptr;
    void* block = std::calloc(bytes, 1);
    if (block != nullptr) ++held;
    return block;
  }
  void release(void* block) const override {
    --held;
    std::free(block);
  }

  int fail_at = 0;
  mutable int held = 0;
  mutable std::vector<std::size_t> requests;  // bytes of each request, in order
};

inline std::vector<fixed> raw_block(const std::vector<std::int32_t>& values) {
  std::vector<fixed> block;
  for (std::int32_t v : values) block.push_back(fixed::from_raw(v));
  return block;
}

inline std::vector<std::int32_t> raw_values(const fixed* block, std::size_t n) {
  std::vector<std::int32_t> values;
  for (std::size_t i = 0; i < n; ++i) values.push_back(block[i].raw);
  return values;
}

// Samples as the encoder makes them: (s - 128) * 8 raw, s uniform in 0..255.
inline std::vector<fixed> random_samples(std::mt19937& rng, std::size_t n) {
  std::uniform_int_distribution<int> sample(0, 255);
  std::vector<fixed> block(n);
  for (auto& x : block) x = fixed::from_raw((sample(rng) - 128) * 8);
  return block;
}

// Every processor path this machine runs, the portable one first.
inline std::vector<simd_path> paths_here() {
  std::vector<simd_path> paths;
  for (const simd_path path : all_simd_paths)
    if (runs_here(path)) paths.push_back(path);
  return paths;
}

// Kinds of block the transforms treat alike but their kernels might not:
// samples as the encoder makes them, values of 16 bits, any 32-bit values
// (whose sums and products wrap), the extremes of the range, and sparse
// blocks (a few non-zero values among zeros).
enum class value_kind { samples, small, any, extremes, sparse };
inline constexpr value_kind all_value_kinds[] = {value_kind::samples, value_kind::small, value_kind::any,
                                                 value_kind::extremes, value_kind::sparse};

inline std::vector<fixed> random_values(std::mt19937& rng, std::size_t n, value_kind kind) {
  std::uniform_int_distribution<std::int32_t> sample(0, 255), small(-32768, 32767), any(INT32_MIN, INT32_MAX);
  const std::int32_t extremes[] = {INT32_MIN, INT32_MAX, -1, 1, 0, 1 << 21, -(1 << 21), -32768, 32767, 32768};
  std::vector<fixed> block(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::int32_t raw = 0;
    switch (kind) {
      case value_kind::samples: raw = (sample(rng) - 128) * 8; break;
      case value_kind::small: raw = small(rng); break;
      case value_kind::any: raw = any(rng); break;
      case value_kind::extremes: raw = extremes[rng() % std::size(extremes)]; break;
      case value_kind::sparse: raw = rng() % 7 == 3 ? small(rng) : 0; break;
    }
    block[k] = fixed::from_raw(raw);
  }
  return block;
}

// cos((2k + 1) i pi / 2N), exact to double precision.
inline double basis(int k, int i, int n) { return std::cos((2 * k + 1) * i * pi / (2.0 * n)); }

// The direct pair's exact forward transform of raw values, in raw units.
inline std::vector<double> reference_dct(const std::vector<fixed>& x) {
  const int n = int(x.size());
  std::vector<double> X(n);
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    for (int k = 0; k < n; ++k) sum += x[k].raw * basis(k, i, n);
    X[i] = (i == 0 ? 1.0 : 2.0) * sum / n;
  }
  return X;
}

// x[k] = sum X[i] cos((2k + 1) i pi / 2N) of raw values, in raw units.
inline std::vector<double> reference_idct(const std::vector<fixed>& X) {
  const int n = int(X.size());
  std::vector<double> x(n);
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += X[i].raw * basis(k, i, n);
    x[k] = sum;
  }
  return x;
}

// A pair whose output array is its input array gives what it gives into a
// separate one, in both directions.
template <typename Pair>
void expect_same_in_place(const Pair& pair, const std::vector<fixed>& in, std::size_t blocks) {
  std::vector<fixed> apart(in.size()), X = in;
  pair.forward(in.data(), apart.data(), blocks);
  pair.forward(X.data(), X.data(), blocks);
  EXPECT_EQ(X, apart);
  std::vector<fixed> x = in;
  pair.inverse(in.data(), apart.data(), blocks);
  pair.inverse(x.data(), x.data(), blocks);
  EXPECT_EQ(x, apart);
}

}  // namespace zovik::transform_testing
