#include "transform/direct_dct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "transform/cos_tables.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::raw_block;
using transform_testing::raw_values;
using direct_dct_test = transform_testing::transform_test;

struct block_case {
  std::vector<std::int32_t> samples, coefficients, back;  // raw values
};

// Worked by hand with the tables of N = 1, 2, 4. For N = 4 and x = (1024, 0,
// 0, 0) the sums are row 0 of cos, (1024, 946, 724, 391); 2/N of them
// truncated is (512, 473, 362, 195), and X[0] is halved again to 256. For a
// constant -8, each column i >= 1 pairs every cosine with its negative, and
// floor(-y) + floor(y) = -1 for the non-integer products y, so each such sum
// is -2 and trunc(2 * -2 / 4) = -1 where exact arithmetic gives 0.
TEST_F(direct_dct_test, SmallBlocksGiveTheWorkedValues) {
  const block_case cases[] = {
      {{512}, {512}, {512}},
      {{1024, 0}, {512, 724}, {1023, 0}},
      {{1024, 0, 0, 0}, {256, 473, 362, 195}, {1021, -1, -1, -1}},
      {{-8, -8, -8, -8}, {-8, -1, -1, -1}, {-11, -9, -9, -9}},
      {{1016, 1016, 1016, 1016}, {1016, -1, -1, -1}, {1013, 1015, 1015, 1015}},
  };
  for (const auto& c : cases) {
    const auto n = c.samples.size();
    use_window_size(std::uint16_t(n));
    const auto x = raw_block(c.samples);
    std::vector<fixed> X(n), back(n);
    ASSERT_EQ(direct_dct(x.data(), X.data()), 1);
    EXPECT_EQ(raw_values(X.data(), n), c.coefficients) << "forward, N = " << n;
    ASSERT_EQ(direct_idct(X.data(), back.data()), 1);
    EXPECT_EQ(raw_values(back.data(), n), c.back) << "inverse, N = " << n;
    EXPECT_EQ(raw_values(x.data(), n), c.samples) << "input changed";
  }
}

TEST_F(direct_dct_test, AZeroBlockStaysZeroBothWays) {
  for (std::uint16_t n : {1, 3, 16, 255, 256}) {
    use_window_size(n);
    const std::vector<fixed> zero(n, fixed(0));
    std::vector<fixed> out(n, fixed::from_raw(99));
    ASSERT_EQ(direct_dct(zero.data(), out.data()), 1);
    EXPECT_EQ(out, zero) << "forward, N = " << n;
    std::fill(out.begin(), out.end(), fixed::from_raw(99));
    ASSERT_EQ(direct_idct(zero.data(), out.data()), 1);
    EXPECT_EQ(out, zero) << "inverse, N = " << n;
  }
}

TEST_F(direct_dct_test, WindowSize256GivesTheMeanAsFirstCoefficient) {
  use_window_size(256);
  const std::vector<fixed> x(256, fixed::from_raw(1016));
  std::vector<fixed> X(256);
  ASSERT_EQ(direct_dct(x.data(), X.data()), 1);
  EXPECT_EQ(X[0].raw, 1016);
}

TEST_F(direct_dct_test, TheTableIsBuiltOnlyByTheFirstCall) {
  use_window_size(8);
  std::mt19937 rng(1);
  const auto x = transform_testing::random_samples(rng, 8);
  std::vector<fixed> X(8), again(8), back(8);
  ASSERT_EQ(direct_dct(x.data(), X.data()), 1);
  const int allocations = transform_testing::counting_allocator::calls;
  ASSERT_EQ(direct_dct(x.data(), again.data()), 1);
  ASSERT_EQ(direct_idct(X.data(), back.data()), 1);
  EXPECT_EQ(transform_testing::counting_allocator::calls, allocations);
  EXPECT_EQ(again, X);
}

TEST_F(direct_dct_test, NoTableMeansNoTransform) {
  use_window_size(4);
  transform_testing::counting_allocator::fail_at = 1;
  const auto x = raw_block({1, 2, 3, 4});
  auto out = raw_block({7, 7, 7, 7});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(direct_dct(x.data(), out.data()), 0);
  transform_testing::counting_allocator::calls = 0;
  EXPECT_EQ(direct_idct(x.data(), out.data()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No memory for cos[].\nNo memory for cos[].\n");
  EXPECT_EQ(raw_values(out.data(), 4), (std::vector<std::int32_t>{7, 7, 7, 7}));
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

class direct_accuracy : public transform_testing::transform_test,
                        public ::testing::WithParamInterface<int> {};

TEST_P(direct_accuracy, ForwardStaysWithinItsRoundingBound) {
  const int n = GetParam();
  use_window_size(std::uint16_t(n));
  std::mt19937 rng(n);
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, n);
    std::vector<fixed> X(n);
    ASSERT_EQ(direct_dct(x.data(), X.data()), 1);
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
  const int n = GetParam();
  use_window_size(std::uint16_t(n));
  std::mt19937 rng(n + 1000);
  std::uniform_int_distribution<int> coefficient(-1024, 1024);
  for (int block = 0; block < 20; ++block) {
    std::vector<fixed> X(n), x(n);
    for (auto& c : X) c = fixed::from_raw(block % 2 ? coefficient(rng) : coefficient(rng) / 64 * 8);
    double E = 0;
    int Z = 0;
    for (int i = 1; i < n; ++i) E += std::abs(X[i].raw) / 1024.0, Z += X[i].raw != 0;
    ASSERT_EQ(direct_idct(X.data(), x.data()), 1);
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
  const int n = GetParam();
  use_window_size(std::uint16_t(n));
  std::mt19937 rng(n + 2000);
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, n);
    std::vector<fixed> X(n), back(n);
    ASSERT_EQ(direct_dct(x.data(), X.data()), 1);
    ASSERT_EQ(direct_idct(X.data(), back.data()), 1);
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

// The sums written out plainly, as the transforms define them, over the
// public table and with the fixed operators: the transforms may arrange
// their loops for speed, but every value must come out the same.
std::vector<fixed> plain_dct(const std::vector<fixed>& x) {
  const int n = int(x.size());
  std::vector<fixed> X(n);
  for (int i = 0; i < n; ++i) {
    fixed acc(0.0);
    for (int k = 0; k < n; ++k) acc += x[k] * cos[k][i];
    X[i] = (fixed_two * acc) / fixed(n);
  }
  X[0] = X[0] / fixed_two;
  return X;
}

std::vector<fixed> plain_idct(const std::vector<fixed>& X) {
  const int n = int(X.size());
  std::vector<fixed> x(n, fixed(0.0));
  for (int i = 0; i < n; ++i) {
    if (X[i] == fixed(0)) continue;
    for (int k = 0; k < n; ++k) x[k] += X[i] * cos[k][i];
  }
  return x;
}

// Values of every size the transforms treat differently: 16-bit blocks, a
// block with one value beyond 16 bits, values whose products and sums wrap,
// and sparse blocks (a few non-zero values).
std::vector<fixed> mixed_block(std::mt19937& rng, int n, int kind) {
  std::uniform_int_distribution<std::int32_t> small(-32768, 32767), any(INT32_MIN, INT32_MAX);
  std::vector<fixed> v(n, fixed(0));
  for (int k = 0; k < n; ++k) {
    switch (kind) {
      case 0: v[k] = fixed::from_raw(small(rng)); break;
      case 1: v[k] = fixed::from_raw(k == n / 2 ? 32768 : small(rng)); break;
      case 2: v[k] = fixed::from_raw(any(rng)); break;
      case 3: v[k] = fixed::from_raw(k % 7 == 3 ? small(rng) : 0); break;
    }
  }
  return v;
}

TEST_P(direct_accuracy, EveryValueIsTheSumOfItsRoundedProducts) {
  const int n = GetParam();
  use_window_size(std::uint16_t(n));
  ASSERT_EQ(make_cos(std::uint16_t(n)), 1);
  std::mt19937 rng(n + 3000);
  for (int kind = 0; kind < 4; ++kind) {
    const auto v = mixed_block(rng, n, kind);
    std::vector<fixed> out(n);
    ASSERT_EQ(direct_dct(v.data(), out.data()), 1);
    EXPECT_EQ(out, plain_dct(v)) << "forward, kind " << kind;
    ASSERT_EQ(direct_idct(v.data(), out.data()), 1);
    EXPECT_EQ(out, plain_idct(v)) << "inverse, kind " << kind;
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, direct_accuracy, ::testing::Values(1, 2, 3, 4, 5, 8, 17, 64, 136, 255));

}  // namespace
}  // namespace zovik
