/*
 * Checks which transform pair block_dct picks for a window size, and that it then computes exactly
 * what that pair does alone. expect_same_as feeds both the same random blocks and compares results
 * for equality, with no tolerance. Fixed seeds make the inputs repeatable.
 */
#include "transform/block_dct.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "transform/transform_batch.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

// What a pair of its own gives for the same blocks.
template <typename Pair>
void expect_same_as(const block_dct& transform, const Pair& pair, std::mt19937& rng) {
  const std::size_t n = std::size_t(transform.size()), blocks = transform_batch + 1;
  const auto in = transform_testing::random_values(rng, n * blocks, transform_testing::value_kind::samples);
  std::vector<fixed> got(in.size()), expected(in.size());
  transform.forward(in.data(), got.data(), blocks);
  pair.forward(in.data(), expected.data(), blocks);
  EXPECT_EQ(got, expected) << "forward, N = " << n;
  transform.inverse(in.data(), got.data(), blocks);
  pair.inverse(in.data(), expected.data(), blocks);
  EXPECT_EQ(got, expected) << "inverse, N = " << n;
  // Only the first block is rewritten here; the rest of both vectors still holds the inverse
  // results, so comparing them whole also shows a write past that block.
  transform.forward(in.data(), got.data());
  pair.forward(in.data(), expected.data());
  EXPECT_EQ(got, expected) << "one block, N = " << n;
}

TEST(BlockDct, TakesTheFastPairFor256AndAllocatesNothing) {
  transform_testing::counting_memory memory;
  const block_dct transform(256, widest_simd_path(), memory);
  EXPECT_TRUE(transform.ok());
  EXPECT_TRUE(transform.is_fast());
  EXPECT_EQ(transform.size(), 256);
  EXPECT_TRUE(memory.requests.empty());
  std::mt19937 rng(1);
  expect_same_as(transform, fast_dct_pair(), rng);
}

TEST(BlockDct, TakesTheDirectPairForEveryOtherSize) {
  std::mt19937 rng(2);
  // 128 shows that a power of two is not enough for the fast pair, and 255 is the nearest size
  // below 256.
  for (const int n : {1, 2, 100, 128, 255}) {
    const block_dct transform(n);
    EXPECT_TRUE(transform.ok());
    EXPECT_FALSE(transform.is_fast());
    EXPECT_EQ(transform.size(), n);
    expect_same_as(transform, direct_dct_pair(n), rng);
  }
}

TEST(BlockDct, IsNotReadyWithoutTheDirectPairsTable) {
  transform_testing::counting_memory memory;
  // Makes the first request fail, the one for the cosine table.
  memory.fail_at = 1;
  const block_dct transform(255, widest_simd_path(), memory);
  EXPECT_FALSE(transform.ok());
  EXPECT_EQ(memory.held, 0);
}

}  // namespace
}  // namespace zovik
