#include "transform/fast_dct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "testing/program_interpreter.h"
#include "transform/dct256_programs.h"
#include "transform/direct_dct.h"
#include "transform/male_cos.h"
#include "transform/transform_batch.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::paths_here;
using transform_testing::raw_values;

std::vector<fixed> constant(std::int32_t raw) { return std::vector<fixed>(256, fixed::from_raw(raw)); }

std::vector<fixed> forward(const fast_dct_pair& pair, const std::vector<fixed>& x) {
  std::vector<fixed> X(x.size(), fixed::from_raw(-7));
  pair.forward(x.data(), X.data(), x.size() / 256);
  return X;
}

std::vector<fixed> inverse(const fast_dct_pair& pair, const std::vector<fixed>& X) {
  std::vector<fixed> x(X.size(), fixed::from_raw(-7));
  pair.inverse(X.data(), x.data(), X.size() / 256);
  return x;
}

// The worked values hold on every path.
class fast_pair : public ::testing::TestWithParam<simd_path> {
 protected:
  const fast_dct_pair pair{GetParam()};
};

TEST_P(fast_pair, RunsOnThePathItWasMadeFor) { EXPECT_EQ(pair.path(), GetParam()); }

TEST_P(fast_pair, AZeroBlockStaysZeroBothWays) {
  EXPECT_EQ(forward(pair, constant(0)), constant(0));
  EXPECT_EQ(inverse(pair, constant(0)), constant(0));
}

// The unscaled first coefficient is cos(pi/4) * 256 * value; the scaling
// shifts right by 7: 0.7071 * 256 * 1016 / 128 = 1436.8, -1448.2 for -1024
// (rounded down through the flowgraph's own truncations).
TEST_P(fast_pair, AConstantBlockHasOnlyAFirstCoefficient) {
  const struct {
    std::int32_t value, first;
  } cases[] = {{1016, 1436}, {-1024, -1448}};
  for (const auto& c : cases) {
    auto expected = constant(0);
    expected[0] = fixed::from_raw(c.first);
    EXPECT_EQ(forward(pair, constant(c.value)), expected) << c.value;
  }
}

TEST_P(fast_pair, AnImpulseGivesTheWorkedCoefficients) {
  auto impulse = constant(0);
  impulse[0] = fixed(1);
  const auto X = forward(pair, impulse);
  const struct {
    int i;
    std::int32_t raw;
  } expected[] = {{0, 5}, {1, 7}, {2, 7}, {64, 7}, {128, 5}, {192, 3}, {254, 0}, {255, 0}};
  for (const auto& e : expected) EXPECT_EQ(X[e.i].raw, e.raw) << "coefficient " << e.i;
}

TEST_P(fast_pair, TheInverseOfSingleCoefficientsGivesTheWorkedSamples) {
  auto X = constant(0);
  X[0] = fixed(1);
  EXPECT_EQ(inverse(pair, X), constant(724));  // cos(pi/4) * 1024 with the table's 724

  X = constant(0);
  X[1] = fixed(1);
  const auto x = inverse(pair, X);
  const std::vector<std::int32_t> head = {1023, 1022, 1020, 1021, 1020, 1018};
  const std::vector<std::int32_t> tail = {-1020, -1022, -1023};
  EXPECT_EQ(raw_values(x.data(), 6), head);
  EXPECT_EQ(raw_values(x.data() + 253, 3), tail);
}

// The word interpreter on one block, with D holding anything at the start
// (the stored programs write every entry before they read it back), and the
// forward transform's scaling by fixed(2/256).
std::vector<fixed> reference(const dct256_words& program, const std::vector<fixed>& block, std::mt19937& rng) {
  auto S = block;
  auto D = transform_testing::random_values(rng, 256, transform_testing::value_kind::any);
  EXPECT_TRUE(interpret_program(program.data(), S.data(), D.data()).empty());
  if (&program == &dct256_program)
    for (auto& d : D) d = fixed(2.0 / 256) * d;
  return D;
}

// Blocks of every kind, in counts that leave lanes empty, fill them, and
// run over into further groups; each block must come out exactly as the
// word interpreter leaves it, also where sums and products wrap.
TEST_P(fast_pair, EveryBlockOfABatchIsWhatTheWordInterpreterGives) {
  std::mt19937 rng(9);
  const std::size_t lanes = pair.lanes();
  for (const std::size_t blocks : {std::size_t{1}, lanes - 1, lanes, lanes + 1, 2 * transform_batch + 3}) {
    std::vector<fixed> in;
    for (std::size_t b = 0; b < blocks; ++b) {
      const auto kind = transform_testing::all_value_kinds[b % std::size(transform_testing::all_value_kinds)];
      const auto block = transform_testing::random_values(rng, 256, kind);
      in.insert(in.end(), block.begin(), block.end());
    }
    for (const auto* program : {&dct256_program, &idct256_program}) {
      const auto out = program == &dct256_program ? forward(pair, in) : inverse(pair, in);
      for (std::size_t b = 0; b < blocks; ++b) {
        const std::vector<fixed> block(in.begin() + long(256 * b), in.begin() + long(256 * (b + 1)));
        const std::vector<fixed> got(out.begin() + long(256 * b), out.begin() + long(256 * (b + 1)));
        EXPECT_EQ(got, reference(*program, block, rng))
            << (program == &dct256_program ? "forward" : "inverse") << ", block " << b << " of " << blocks;
      }
    }
  }
}

TEST_P(fast_pair, TransformsInPlace) {
  std::mt19937 rng(10);
  const std::size_t blocks = transform_batch + 5;
  const auto in = transform_testing::random_values(rng, 256 * blocks, transform_testing::value_kind::any);
  transform_testing::expect_same_in_place(pair, in, blocks);
}

INSTANTIATE_TEST_SUITE_P(PathsHere, fast_pair, ::testing::ValuesIn(paths_here()),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// The direct pair agrees except for the weight of coefficient 0.
TEST(FastAndDirect, AgreeOnAnImpulseExceptForTheFirstCoefficient) {
  auto impulse = constant(0);
  impulse[0] = fixed(1);
  const auto fast = forward(fast_dct_pair(), impulse);
  std::vector<fixed> direct(256);
  const direct_dct_pair pair(256);
  pair.forward(impulse.data(), direct.data());
  EXPECT_EQ(fast[0].raw, 5);
  EXPECT_EQ(direct[0].raw, 4);
  for (const int i : {1, 2, 64, 128, 192, 254, 255}) EXPECT_EQ(fast[i], direct[i]) << i;
}

TEST(FastAndDirect, InvertTheFirstCoefficientWithTheirOwnWeights) {
  auto X = constant(0);
  X[0] = fixed(1);
  std::vector<fixed> direct(256);
  const direct_dct_pair pair(256);
  pair.inverse(X.data(), direct.data());
  EXPECT_EQ(direct, constant(1024));
  EXPECT_EQ(inverse(fast_dct_pair(), X), constant(724));
}

// Error bounds derived from the rounding rules, carried through the programs
// alongside the exact values. For an entry, t is its value in exact
// arithmetic (exact cosines, no rounding) and [lo, hi] bounds the error of
// the fixed-point value against t, in raw units. Copies keep both; sums add
// the intervals. A rotation term with table cosine c' = c + delta (raw / 1024)
// gives floor(c' v) where v = t + e, that is
//   c t + delta t + c' e + (-1, 0],
// so its error lies in delta t + c' [lo, hi] + (-1, 0].
struct tracked {
  double t = 0, lo = 0, hi = 0;
};

tracked sum(tracked a, tracked b) { return {a.t + b.t, a.lo + b.lo, a.hi + b.hi}; }
tracked difference(tracked a, tracked b) { return {a.t - b.t, a.lo - b.hi, a.hi - b.lo}; }

tracked rotation_term(int u, tracked a) {
  const double c = std::cos(u * transform_testing::pi / 512);
  const double table = male_cos[u].raw / 1024.0;
  const double fixed_part = (table - c) * a.t;
  const double l = table * a.lo, h = table * a.hi;
  return {c * a.t, fixed_part + std::min(l, h) - 1, fixed_part + std::max(l, h)};
}

std::vector<tracked> run_tracked(const dct256_words& words, std::vector<tracked> S) {
  std::vector<tracked> D(256);
  for (const std::int16_t* w = words.data(); *w > 0;) {
    switch (*w) {
      case op_copy: D[w[1]] = S[w[1]], w += 2; break;
      case op_move: D[w[1]] = S[w[2]], w += 3; break;
      case op_add: D[w[1]] = sum(S[w[2]], S[w[3]]), w += 4; break;
      case op_sub: D[w[1]] = difference(S[w[2]], S[w[3]]), w += 4; break;
      case op_rotate: D[w[1]] = sum(rotation_term(w[4], S[w[2]]), rotation_term(w[5], S[w[3]])), w += 6; break;
      case op_sync_all: S = D, w += 1; break;
      case op_sync_range:
        for (int i = w[1]; i <= w[2]; ++i) S[i] = D[i];
        w += 3;
        break;
    }
  }
  return D;
}

// The forward transform's final scaling: floor(v * 8 / 1024) lies in
// (v / 128 - 1, v / 128].
std::vector<tracked> scaled(std::vector<tracked> D) {
  for (auto& d : D) d = {d.t / 128, d.lo / 128 - 1, d.hi / 128};
  return D;
}

std::vector<tracked> exact_inputs(const std::vector<fixed>& x) {
  std::vector<tracked> S;
  for (const fixed v : x) S.push_back({double(v.raw), 0, 0});
  return S;
}

// Checks that every value lies within its bound (up to the reference's own
// double rounding) and returns the worst error and the widest bound.
std::pair<double, double> check_within(const std::vector<fixed>& got, const std::vector<tracked>& bound) {
  constexpr double slack = 1e-6;
  double worst = 0, widest = 0;
  for (int i = 0; i < 256; ++i) {
    const double e = got[i].raw - bound[i].t;
    EXPECT_GE(e, bound[i].lo - slack) << "entry " << i;
    EXPECT_LE(e, bound[i].hi + slack) << "entry " << i;
    worst = std::max(worst, std::abs(e));
    widest = std::max(widest, bound[i].hi - bound[i].lo);
  }
  return {worst, widest};
}

TEST(FastDctAccuracy, ForwardStaysWithinItsRoundingBounds) {
  std::mt19937 rng(11);
  double worst = 0;
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, 256);
    const auto bound = scaled(run_tracked(dct256_program, exact_inputs(x)));
    const auto [block_worst, widest] = check_within(forward(fast_dct_pair(), x), bound);
    worst = std::max(worst, block_worst);
    // The bound itself is that of a transform accurate to a few units.
    EXPECT_LT(widest, 8.0);
  }
  // Accuracy floor: within 2 units of the exact coefficients.
  EXPECT_LT(worst, 2.0);
}

TEST(FastDctAccuracy, InverseStaysWithinItsRoundingBounds) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> coefficient(-128, 128);
  for (int block = 0; block < 20; ++block) {
    std::vector<fixed> X(256);
    for (auto& c : X) c = fixed::from_raw(coefficient(rng) * 8);  // steps of 1/128
    const auto bound = run_tracked(idct256_program, exact_inputs(X));
    check_within(inverse(fast_dct_pair(), X), bound);
  }
}

// Forward then inverse: the coefficients enter the inverse with the forward
// bounds as their errors, and the exact inverse of the exact coefficients is
// the block itself.
TEST(FastDctAccuracy, RoundTripStaysWithinTheCarriedBounds) {
  std::mt19937 rng(13);
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, 256);
    const auto bound = run_tracked(idct256_program, scaled(run_tracked(dct256_program, exact_inputs(x))));
    const fast_dct_pair pair;
    const auto back = inverse(pair, forward(pair, x));
    for (int k = 0; k < 256; ++k) ASSERT_NEAR(bound[k].t, x[k].raw, 1e-6);
    check_within(back, bound);
  }
}

}  // namespace
}  // namespace zovik
