#include "transform/fast_dct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "transform/male_cos.h"
#include "transform/direct_dct.h"
#include "transform/program_interpreter.h"
#include "transform/program_plan.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::raw_values;

class fast_dct_test : public transform_testing::transform_test {
 protected:
  void SetUp() override {
    transform_test::SetUp();
    use_window_size(256);
  }
  std::vector<fixed> S = std::vector<fixed>(256, fixed(0));
  std::vector<fixed> D = std::vector<fixed>(256, fixed(0));
};

std::vector<fixed> constant(std::int32_t raw) { return std::vector<fixed>(256, fixed::from_raw(raw)); }

int bitrev8(int i) {
  int r = 0;
  for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
  return r;
}

TEST_F(fast_dct_test, AZeroBlockStaysZeroBothWays) {
  D = constant(5);
  ASSERT_EQ(fast_dct256(S.data(), D.data()), 1);
  EXPECT_EQ(D, constant(0));
  S = constant(0);
  D = constant(5);
  ASSERT_EQ(fast_idct256(S.data(), D.data()), 1);
  EXPECT_EQ(D, constant(0));
}

// The unscaled first coefficient is cos(pi/4) * 256 * value; the scaling
// shifts right by 7: 0.7071 * 256 * 1016 / 128 = 1436.8, -1448.2 for -1024
// (rounded down through the flowgraph's own truncations).
TEST_F(fast_dct_test, AConstantBlockHasOnlyAFirstCoefficient) {
  const struct {
    std::int32_t value, first;
  } cases[] = {{1016, 1436}, {-1024, -1448}};
  for (const auto& c : cases) {
    S = constant(c.value);
    ASSERT_EQ(fast_dct256(S.data(), D.data()), 1);
    EXPECT_EQ(D[0].raw, c.first) << c.value;
    for (int i = 1; i < 256; ++i) EXPECT_EQ(D[i].raw, 0) << "value " << c.value << ", i = " << i;
  }
}

TEST_F(fast_dct_test, AnImpulseGivesTheWorkedCoefficients) {
  S[0] = fixed(1);
  ASSERT_EQ(fast_dct256(S.data(), D.data()), 1);
  const struct {
    int i;
    std::int32_t raw;
  } expected[] = {{0, 5}, {1, 7}, {2, 7}, {64, 7}, {128, 5}, {192, 3}, {254, 0}, {255, 0}};
  for (const auto& e : expected) EXPECT_EQ(D[e.i].raw, e.raw) << "coefficient " << e.i;

  // The direct transform agrees except for the weight of coefficient 0.
  std::vector<fixed> impulse(256, fixed(0)), X(256);
  impulse[0] = fixed(1);
  ASSERT_EQ(direct_dct(impulse.data(), X.data()), 1);
  EXPECT_EQ(X[0].raw, 4);
  for (const auto& e : expected)
    if (e.i != 0) {
      EXPECT_EQ(X[e.i].raw, e.raw) << "direct coefficient " << e.i;
    }
}

TEST_F(fast_dct_test, TheInverseOfSingleCoefficientsGivesTheWorkedSamples) {
  S[0] = fixed(1);
  ASSERT_EQ(fast_idct256(S.data(), D.data()), 1);
  EXPECT_EQ(D, constant(724));  // cos(pi/4) * 1024 with the table's 724

  S = constant(0);
  S[1] = fixed(1);
  ASSERT_EQ(fast_idct256(S.data(), D.data()), 1);
  const std::vector<std::int32_t> head = {1023, 1022, 1020, 1021, 1020, 1018};
  const std::vector<std::int32_t> tail = {-1020, -1022, -1023};
  EXPECT_EQ(raw_values(D.data(), 6), head);
  EXPECT_EQ(raw_values(D.data() + 253, 3), tail);

  // direct_idct adds the first coefficient with weight 1.
  std::vector<fixed> X(256, fixed(0)), x(256);
  X[0] = fixed(1);
  ASSERT_EQ(direct_idct(X.data(), x.data()), 1);
  EXPECT_EQ(x, constant(1024));
}

TEST_F(fast_dct_test, ForwardLeavesTheUnscaledCoefficientsInBitReversedOrder) {
  std::mt19937 rng(7);
  S = transform_testing::random_samples(rng, 256);
  ASSERT_EQ(fast_dct256(S.data(), D.data()), 1);
  // D[bitrev(i)] = fixed(2/256) * S[i], raw 8 times S[i] shifted right by 10.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(D[bitrev8(i)].raw, S[i].raw >> 7) << i;
}

TEST_F(fast_dct_test, InverseLeavesWhatTheLastSplitCombines) {
  std::mt19937 rng(8);
  S = transform_testing::random_samples(rng, 256);
  ASSERT_EQ(fast_idct256(S.data(), D.data()), 1);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(D[i].raw, S[i].raw + S[255 - i].raw) << i;
  for (int i = 128; i < 256; ++i) EXPECT_EQ(D[i].raw, S[255 - i].raw - S[i].raw) << i;
}

// Hand-made programs, each with the D it must leave (D starts as -1s, S as
// 0, 100, 200, ...). male_cos[256] = 0, [512] = -1024, [1] = 1023.
struct tiny_program {
  const char* name;
  std::vector<std::int16_t> words;
  std::vector<std::int32_t> D;  // entries 0 to 3
  std::vector<std::int16_t> invalid;  // the invalid codes, in order
};

TEST_F(fast_dct_test, TheInterpreterRunsEachOperationAsWritten) {
  const tiny_program cases[] = {
      {"copy", {1, 2, 0}, {-1, -1, 200, -1}, {}},
      {"move", {2, 0, 3, 0}, {300, -1, -1, -1}, {}},
      {"add and sub", {3, 0, 1, 2, 4, 1, 1, 2, 0}, {300, -100, -1, -1}, {}},
      // -1024 * 100 / 1024 = -100; 1023 * 200 / 1024 = 199.8, down to 199
      {"rotate", {8, 3, 1, 2, 512, 1, 0}, {-1, -1, -1, -100 + 199}, {}},
      // -1024 * 100 = -102400 exactly; 1023 * -100 = -99.9 rounds down to -100
      {"rotate rounds down", {4, 0, 0, 1, 11, 0, 0, 8, 1, 0, 0, 512, 1, 0}, {-100, 100 - 100, -1, -1}, {}},
      // 1023 * 100 / 1024 = 99.9 and 1023 * 200 / 1024 = 199.8, both rounded down
      {"rotate rounds both products down", {8, 3, 1, 2, 1, 1, 0}, {-1, -1, -1, 99 + 199}, {}},
      // D0 = 0 - 700; then 1023 * -700 / 1024 = -699.3 twice, each down to -700
      {"negative products round toward minus infinity",
       {4, 0, 0, 7, 11, 0, 0, 8, 1, 0, 0, 1, 1, 0},
       {-700, -1400, -1, -1},
       {}},
      {"sync range then read back", {3, 0, 1, 2, 11, 0, 0, 2, 1, 0, 0}, {300, 300, -1, -1}, {}},
      {"empty range copies nothing", {3, 0, 1, 2, 11, 1, 0, 2, 1, 0, 0}, {300, 0, -1, -1}, {}},
      {"sync all", {3, 3, 1, 2, 10, 2, 0, 3, 0}, {300, -1, -1, 300}, {}},
      {"a negative code ends", {1, 1, -7, 1, 2, 0}, {-1, 100, -1, -1}, {}},
      // After code 5 the word 1 is a code: op_copy of entry 3.
      {"invalid codes", {5, 1, 3, 12, 0}, {-1, -1, -1, 300}, {5, 12}},
      {"every invalid code", {6, 7, 9, 32767, 0}, {-1, -1, -1, -1}, {6, 7, 9, 32767}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 256; ++i) S[i] = fixed::from_raw(100 * i), D[i] = fixed::from_raw(-1);
    EXPECT_EQ(interpret_program(c.words.data(), S.data(), D.data()), c.invalid) << c.name;
    EXPECT_EQ(raw_values(D.data(), 4), c.D) << c.name;
    std::string message;
    for (const int code : c.invalid) message += "Internal error: bad op-code: " + std::to_string(code) + "\n";

    // The decoded plan, which the fast transforms run, does the same.
    for (int i = 0; i < 256; ++i) S[i] = fixed::from_raw(100 * i), D[i] = fixed::from_raw(-1);
    const detail::program_plan plan(c.words.data());
    ASSERT_TRUE(plan.usable());
    ::testing::internal::CaptureStderr();
    plan.run(S.data(), D.data());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), message) << "plan: " << c.name;
    EXPECT_EQ(raw_values(D.data(), 4), c.D) << "plan: " << c.name;
  }
}

// A pass that writes one entry twice: the later write must win, so the plan
// may not gather the two writes' codes out of order.
TEST_F(fast_dct_test, APlanKeepsTheOrderOfWritesToOneEntry) {
  const std::vector<std::int16_t> words = {3, 0, 1, 2, 1, 0, 4, 1, 2, 1, 2, 1, 2, 0};
  // add D0 = 300, copy D0 = 0 (wins), sub D1 = 100, move D1 = S2 = 200 (wins)
  for (int i = 0; i < 256; ++i) S[i] = fixed::from_raw(100 * i);
  const detail::program_plan plan(words.data());
  plan.run(S.data(), D.data());
  EXPECT_EQ(raw_values(D.data(), 2), (std::vector<std::int32_t>{0, 200}));
}

// The fast transforms run the stored programs through their plans; the
// word-by-word interpreter must leave both arrays exactly alike, also for
// values far outside the sample range whose sums and products wrap.
TEST_F(fast_dct_test, PlansAndTheWordInterpreterAgree) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<std::int32_t> small(-(1 << 20), 1 << 20);
  std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
  const std::int32_t extremes[] = {INT32_MIN, INT32_MAX, -1, 1, 1 << 21, -(1 << 21)};
  for (const auto* program : {&dct256_program, &idct256_program}) {
    ASSERT_TRUE(detail::program_plan(program->data()).usable());
    for (int block = 0; block < 12; ++block) {
      for (auto& v : S) {
        const int pick = block % 3;
        v = fixed::from_raw(pick == 0 ? small(rng) : pick == 1 ? any(rng) : extremes[rng() % 6]);
      }
      for (auto& v : D) v = fixed::from_raw(any(rng));  // left over from anything
      auto S_words = S, D_words = D;
      ASSERT_TRUE(interpret_program(program->data(), S_words.data(), D_words.data()).empty());
      ASSERT_EQ(program == &dct256_program ? fast_dct256(S.data(), D.data()) : fast_idct256(S.data(), D.data()), 1);
      if (program == &dct256_program)
        for (auto& d : D_words) d = fixed(2.0 / 256) * d;
      EXPECT_EQ(S, S_words) << "block " << block;
      EXPECT_EQ(D, D_words) << "block " << block;
    }
  }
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

TEST_F(fast_dct_test, ForwardStaysWithinItsRoundingBounds) {
  std::mt19937 rng(11);
  double worst = 0;
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, 256);
    const auto bound = scaled(run_tracked(dct256_program, exact_inputs(x)));
    S = x;
    ASSERT_EQ(fast_dct256(S.data(), D.data()), 1);
    const auto [block_worst, widest] = check_within(D, bound);
    worst = std::max(worst, block_worst);
    // The bound itself is that of a transform accurate to a few units.
    EXPECT_LT(widest, 8.0);
  }
  // Accuracy floor: within 2 units of the exact coefficients.
  EXPECT_LT(worst, 2.0);
}

TEST_F(fast_dct_test, InverseStaysWithinItsRoundingBounds) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> coefficient(-128, 128);
  for (int block = 0; block < 20; ++block) {
    std::vector<fixed> X(256);
    for (auto& c : X) c = fixed::from_raw(coefficient(rng) * 8);  // steps of 1/128
    const auto bound = run_tracked(idct256_program, exact_inputs(X));
    S = X;
    ASSERT_EQ(fast_idct256(S.data(), D.data()), 1);
    check_within(D, bound);
  }
}

// Forward then inverse: the coefficients enter the inverse with the forward
// bounds as their errors, and the exact inverse of the exact coefficients is
// the block itself.
TEST_F(fast_dct_test, RoundTripStaysWithinTheCarriedBounds) {
  std::mt19937 rng(13);
  for (int block = 0; block < 20; ++block) {
    const auto x = transform_testing::random_samples(rng, 256);
    const auto bound = run_tracked(idct256_program, scaled(run_tracked(dct256_program, exact_inputs(x))));
    S = x;
    std::vector<fixed> X(256), back(256);
    ASSERT_EQ(fast_dct256(S.data(), X.data()), 1);
    ASSERT_EQ(fast_idct256(X.data(), back.data()), 1);
    for (int k = 0; k < 256; ++k) ASSERT_NEAR(bound[k].t, x[k].raw, 1e-6);
    check_within(back, bound);
  }
}

}  // namespace
}  // namespace zovik
