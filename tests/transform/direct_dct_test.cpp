#include "transform/direct_dct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testing/direct_reference.h"
#include "transform/transform_batch.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::raw_block;
using transform_testing::raw_values;

std::vector<fixed> forward(const direct_dct_pair& pair, const std::vector<fixed>& x) {
  std::vector<fixed> X(x.size(), fixed::from_raw(-7));
  pair.forward(x.data(), X.data(), x.size() / std::size_t(pair.size()));
  return X;
}

std::vector<fixed> inverse(const direct_dct_pair& pair, const std::vector<fixed>& X) {
  std::vector<fixed> x(X.size(), fixed::from_raw(-7));
  pair.inverse(X.data(), x.data(), X.size() / std::size_t(pair.size()));
  return x;
}

struct block_case {
  std::vector<std::int32_t> samples, coefficients, back;  // raw values
};

// Worked by hand with the tables of N = 1, 2, 4. For N = 4 and x = (1024, 0,
// 0, 0) the sums are row 0 of cos, (1024, 946, 724, 391); 2/N of them
// truncated is (512, 473, 362, 195), and X[0] is halved again to 256. For a
// constant -8, each column i >= 1 pairs every cosine with its negative, and
// floor(-y) + floor(y) = -1 for the non-integer products y, so each such sum
// is -2 and trunc(2 * -2 / 4) = -1 where exact arithmetic gives 0.
TEST(DirectDct, SmallBlocksGiveTheWorkedValues) {
  const block_case cases[] = {
      {{512}, {512}, {512}},
      {{1024, 0}, {512, 724}, {1023, 0}},
      {{1024, 0, 0, 0}, {256, 473, 362, 195}, {1021, -1, -1, -1}},
      {{-8, -8, -8, -8}, {-8, -1, -1, -1}, {-11, -9, -9, -9}},
      {{1016, 1016, 1016, 1016}, {1016, -1, -1, -1}, {1013, 1015, 1015, 1015}},
  };
  for (const auto& c : cases) {
    const auto n = c.samples.size();
    const direct_dct_pair pair(static_cast<int>(n));
    ASSERT_TRUE(pair.ok());
    const auto x = raw_block(c.samples);
    const auto X = forward(pair, x);
    EXPECT_EQ(raw_values(X.data(), n), c.coefficients) << "forward, N = " << n;
    EXPECT_EQ(raw_values(inverse(pair, X).data(), n), c.back) << "inverse, N = " << n;
    EXPECT_EQ(raw_values(x.data(), n), c.samples) << "input changed";
  }
}

TEST(DirectDct, AZeroBlockStaysZeroBothWays) {
  for (const int n : {1, 3, 16, 255, 256}) {
    const direct_dct_pair pair(n);
    const std::vector<fixed> zero(std::size_t(n), fixed(0));
    EXPECT_EQ(forward(pair, zero), zero) << "forward, N = " << n;
    EXPECT_EQ(inverse(pair, zero), zero) << "inverse, N = " << n;
  }
}

TEST(DirectDct, WindowSize256GivesTheMeanAsFirstCoefficient) {
  const direct_dct_pair pair(256);
  EXPECT_EQ(forward(pair, std::vector<fixed>(256, fixed::from_raw(1016)))[0].raw, 1016);
}

TEST(DirectDct, WithoutItsTableAPairTransformsNothing) {
  transform_testing::counting_memory memory;
  memory.fail_at = 1;
  const direct_dct_pair pair(4, widest_simd_path(), memory);
  EXPECT_FALSE(pair.ok());
  EXPECT_EQ(memory.held, 0);
  const auto x = raw_block({1, 2, 3, 4});
  EXPECT_EQ(raw_values(forward(pair, x).data(), 4), (std::vector<std::int32_t>{-7, -7, -7, -7}));
  EXPECT_EQ(raw_values(inverse(pair, x).data(), 4), (std::vector<std::int32_t>{-7, -7, -7, -7}));
}

TEST(DirectDct, ReleasesItsTable) {
  transform_testing::counting_memory memory;
  { const direct_dct_pair pair(17, widest_simd_path(), memory); }
  EXPECT_EQ(memory.requests.size(), 1u);
  EXPECT_EQ(memory.held, 0);
}

// Accuracy against the exact transforms, with bounds derived from the
// rounding rules. In raw units, with c the exact cosine times 1024 and c'
// the table entry (|c' - c| < 1, truncated toward zero) and |x| <= 1024:
// each product floor(x c' / 1024) is off from x c / 1024 by (-1, 0] for the
// shift plus x (c' - c) / 1024 in (-1, 1) for the table, so each of the N
// terms of a sum lies in (-2, 1) of its exact value. Coefficient i >= 1 is
// trunc(2 S / N): off by (-4, 2) from the sums and (-1, 1) from the
// truncation, together (-5, 3). Coefficient 0 multiplies by exactly 1024,
// its sum is exact and trunc(S / N) is within 1.
constexpr double forward_low = -5, forward_high = 3;

class direct_accuracy : public ::testing::TestWithParam<int> {
 protected:
  const int n = GetParam();
  const direct_dct_pair pair{n};
};

TEST_P(direct_accuracy, ForwardStaysWithinItsRoundingBound) {
  std::mt19937 rng(n);
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, std::size_t(n));
    const auto X = forward(pair, x);
    const auto exact = transform_testing::reference_dct(x);
    EXPECT_LT(std::abs(X[0].raw - exact[0]), 1.0);
    for (int i = 1; i < n; ++i) {
      EXPECT_GT(X[i].raw - exact[i], forward_low) << "i = " << i;
      EXPECT_LT(X[i].raw - exact[i], forward_high) << "i = " << i;
    }
  }
}

// The inverse of coefficients X: each non-zero X[i], i >= 1, adds one product
// off by (-1, 0] for the shift and by less than |X[i]| / 1024 for the table;
// X[0] enters exactly. So with Z the number of non-zero X[i], i >= 1, and
// E = sum |X[i]| / 1024 over them, sample k lies in (-Z - E, E) of its exact
// value. (The slack covers the reference's own double rounding.)
constexpr double slack = 1e-6;

TEST_P(direct_accuracy, InverseStaysWithinItsRoundingBound) {
  std::mt19937 rng(n + 1000);
  std::uniform_int_distribution<int> coefficient(-1024, 1024);
  for (int block = 0; block < 20; ++block) {
    std::vector<fixed> X(static_cast<std::size_t>(n));
    for (auto& c : X) c = fixed::from_raw(block % 2 ? coefficient(rng) : coefficient(rng) / 64 * 8);
    double E = 0;
    int Z = 0;
    for (int i = 1; i < n; ++i) E += std::abs(X[i].raw) / 1024.0, Z += X[i].raw != 0;
    const auto x = inverse(pair, X);
    const auto exact = transform_testing::reference_idct(X);
    for (int k = 0; k < n; ++k) {
      EXPECT_GE(x[k].raw - exact[k], -Z - E - slack) << "k = " << k;
      EXPECT_LE(x[k].raw - exact[k], E + slack) << "k = " << k;
    }
  }
}

// Forward then inverse: the inverse's own error (as above, with the actual
// coefficients) plus the forward errors e[i] carried through the exact
// inverse, sum e[i] cos((2k+1) i pi / 2N), where |e[0]| < 1 and e[i] lies in
// (-5, 3).
TEST_P(direct_accuracy, RoundTripStaysWithinTheSumOfBothBounds) {
  std::mt19937 rng(n + 2000);
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, std::size_t(n));
    const auto X = forward(pair, x);
    const auto back = inverse(pair, X);
    double E = 0;
    int Z = 0;
    for (int i = 1; i < n; ++i) E += std::abs(X[i].raw) / 1024.0, Z += X[i].raw != 0;
    for (int k = 0; k < n; ++k) {
      double carried = 1;
      for (int i = 1; i < n; ++i) carried += 5 * std::abs(transform_testing::basis(k, i, n));
      EXPECT_GT(back[k].raw - x[k].raw, -Z - E - carried) << "k = " << k;
      EXPECT_LT(back[k].raw - x[k].raw, E + carried) << "k = " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, direct_accuracy, ::testing::Values(1, 2, 3, 4, 5, 8, 17, 64, 136, 255));

// The plain one-block sums of direct_reference.h, as vectors.
std::vector<fixed> plain_dct(const direct_cos_table& cos, const fixed* x) {
  std::vector<fixed> X(static_cast<std::size_t>(cos.size()));
  plain_direct_dct(cos, x, X.data());
  return X;
}

std::vector<fixed> plain_idct(const direct_cos_table& cos, const fixed* X) {
  std::vector<fixed> x(static_cast<std::size_t>(cos.size()));
  plain_direct_idct(cos, X, x.data());
  return x;
}

struct path_and_size {
  simd_path path;
  int n;
};

std::vector<path_and_size> paths_and_sizes() {
  std::vector<path_and_size> cases;
  for (const simd_path path : transform_testing::paths_here())
    for (const int n : {1, 2, 3, 7, 31, 32, 33, 64, 136, 255, 256}) cases.push_back({path, n});
  return cases;
}

class direct_batches : public ::testing::TestWithParam<path_and_size> {
 protected:
  const int n = GetParam().n;
  const direct_dct_pair pair{n, GetParam().path};
};

// A batch of blocks of 16-bit values goes one way through the kernels, a
// batch holding any wider value the other: the first batch below has only
// 16-bit values, the second a block of 32-bit values among them, and the
// third, partial, 16-bit values again; each of the kinds also runs on its
// own.
TEST_P(direct_batches, EveryValueIsTheSumOfItsRoundedProducts) {
  ASSERT_TRUE(pair.ok());
  ASSERT_EQ(pair.path(), GetParam().path);
  std::mt19937 rng(std::uint32_t(n) + 3000);
  using transform_testing::value_kind;
  const value_kind narrow[] = {value_kind::samples, value_kind::small, value_kind::sparse};
  std::vector<fixed> in;
  const std::size_t blocks = 2 * transform_batch + 3;
  for (std::size_t b = 0; b < blocks; ++b) {
    const bool wide = b == transform_batch + 5;
    const auto block = transform_testing::random_values(rng, std::size_t(n), wide ? value_kind::any : narrow[b % 3]);
    in.insert(in.end(), block.begin(), block.end());
  }
  for (const value_kind kind : transform_testing::all_value_kinds) {
    const auto block = transform_testing::random_values(rng, std::size_t(n), kind);
    in.insert(in.end(), block.begin(), block.end());
  }
  const auto X = forward(pair, in), x = inverse(pair, in);
  for (std::size_t b = 0; b < in.size() / std::size_t(n); ++b) {
    const fixed* const block = in.data() + b * std::size_t(n);
    const std::vector<fixed> got_X(X.begin() + long(b) * n, X.begin() + long(b + 1) * n);
    const std::vector<fixed> got_x(x.begin() + long(b) * n, x.begin() + long(b + 1) * n);
    EXPECT_EQ(got_X, plain_dct(pair.table(), block)) << "forward, block " << b;
    EXPECT_EQ(got_x, plain_idct(pair.table(), block)) << "inverse, block " << b;
  }
}

// Values of 2^15 to 2^16 raw among values that fit in 16 bits, in one
// batch of each sign: no value may be taken as its low 16 bits.
TEST_P(direct_batches, ValuesJustPast16BitsAreSummedWhole) {
  std::mt19937 rng(std::uint32_t(n) + 5000);
  std::uniform_int_distribution<std::int32_t> size(1 << 15, (1 << 16) - 1), narrow(-32768, 32767);
  for (const int sign : {1, -1}) {
    std::vector<fixed> in(std::size_t(n) * transform_batch);
    for (fixed& v : in) v = fixed::from_raw(rng() % 2 == 0 ? narrow(rng) : sign * size(rng));
    const auto X = forward(pair, in), x = inverse(pair, in);
    for (std::size_t b = 0; b < transform_batch; ++b) {
      SCOPED_TRACE("sign " + std::to_string(sign) + ", block " + std::to_string(b));
      const fixed* const block = in.data() + b * std::size_t(n);
      EXPECT_EQ(std::vector<fixed>(X.begin() + long(b) * n, X.begin() + long(b + 1) * n), plain_dct(pair.table(), block));
      EXPECT_EQ(std::vector<fixed>(x.begin() + long(b) * n, x.begin() + long(b + 1) * n), plain_idct(pair.table(), block));
    }
  }
}

// Samples lie in -1024 to 1023 raw, quiet ones in -512 to 511, and a batch
// of either takes other sums, both ways, than a batch holding one value just
// outside: for each range, three batches of its ends, the second with one
// value just below it and the third with one just above.
TEST_P(direct_batches, ValuesAtTheEndsOfTheSampleRangeGiveTheSameSums) {
  std::mt19937 rng(std::uint32_t(n) + 6000);
  for (const std::int32_t low : {-1024, -512}) {
    const std::int32_t high = -low - 1, ends[] = {low, high, low + 1, high - 1, 0};
    std::vector<fixed> in(std::size_t(n) * transform_batch * 3);
    for (fixed& v : in) v = fixed::from_raw(ends[rng() % std::size(ends)]);
    in[std::size_t(n) * transform_batch + 3 % std::size_t(n)] = fixed::from_raw(low - 1);
    in[std::size_t(n) * transform_batch * 2 + 5 % std::size_t(n)] = fixed::from_raw(high + 1);
    const auto X = forward(pair, in), x = inverse(pair, in);
    for (std::size_t b = 0; b < 3 * transform_batch; ++b) {
      const fixed* const block = in.data() + b * std::size_t(n);
      EXPECT_EQ(std::vector<fixed>(X.begin() + long(b) * n, X.begin() + long(b + 1) * n), plain_dct(pair.table(), block))
          << "forward, range from " << low << ", block " << b;
      EXPECT_EQ(std::vector<fixed>(x.begin() + long(b) * n, x.begin() + long(b + 1) * n), plain_idct(pair.table(), block))
          << "inverse, range from " << low << ", block " << b;
    }
  }
}

TEST_P(direct_batches, TransformsInPlace) {
  std::mt19937 rng(std::uint32_t(n) + 4000);
  const std::size_t blocks = transform_batch + 2;
  const auto in = transform_testing::random_values(rng, std::size_t(n) * blocks, transform_testing::value_kind::samples);
  transform_testing::expect_same_in_place(pair, in, blocks);
}

INSTANTIATE_TEST_SUITE_P(PathsAndSizes, direct_batches, ::testing::ValuesIn(paths_and_sizes()),
                         [](const auto& info) {
                           return std::string(name_of(info.param.path)) + "_" + std::to_string(info.param.n);
                         });

}  // namespace
}  // namespace zovik
