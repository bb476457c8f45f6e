// Shared pieces of the transform tests: a fixture that gives every test fresh
// tables and its own window size, an allocator that counts and can fail, and
// double-precision reference transforms.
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

#include "frontend/program_state.h"
#include "transform/cos_tables.h"
#include "transform/fixed.h"
#include "transform/simd_path.h"
#include "transform/table_memory.h"

namespace zovik::transform_testing {

constexpr double pi = 3.141592653589793;

// Counts the table allocations still held and fails the allocation with the
// given 1-based number (0: none fails).
struct counting_allocator {
  static inline int calls = 0;
  static inline int fail_at = 0;
  static inline int held = 0;
  static inline std::vector<std::size_t> bytes;  // size of each request, in order

  static void* allocate(std::size_t count, std::size_t size) {
    bytes.push_back(count * size);
    if (++calls == fail_at) return nullptr;
    void* block = std::calloc(count, size);
    if (block != nullptr) ++held;
    return block;
  }
  static void release(void* block) {
    --held;
    std::free(block);
  }
};

// Every test starts and ends without tables, with the counting allocator
// installed, and restores the window size it found.
class transform_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_window_size_ = window_size;
    release_tables();
    counting_allocator::calls = 0;
    counting_allocator::fail_at = 0;
    counting_allocator::held = 0;
    counting_allocator::bytes.clear();
    detail::table_memory = {&counting_allocator::allocate, &counting_allocator::release};
  }
  void TearDown() override {
    release_tables();
    EXPECT_EQ(counting_allocator::held, 0) << "table memory leaked";
    detail::table_memory = saved_allocator_;
    window_size = saved_window_size_;
  }
  static void release_tables() { free_cos(window_size); }
  // Switches to window size n with no table built for another size.
  static void use_window_size(std::uint16_t n) {
    release_tables();
    window_size = n;
  }

 private:
  std::uint16_t saved_window_size_ = 0;
  detail::table_allocator saved_allocator_ = detail::table_memory;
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

}  // namespace zovik::transform_testing
