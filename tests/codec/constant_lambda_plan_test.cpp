// The search for one lambda that brings a whole input to a size, on size
// curves whose answer is known: it must come within its tolerance in few
// codings wherever the answer lies, stop at a bound the size cannot pass,
// and seek lambda at one window size.
#include "codec/constant_lambda_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zovik::testing {
namespace {

// A stream's size as a power of lambda: what whole codings show, with a
// slope (log size per log lambda) that differs between sounds.
std::uint64_t power_curve(double lambda, double slope) {
  return static_cast<std::uint64_t>(std::llround(100000 * std::pow(lambda, slope)));
}

// Runs the search on `curve`, counting its codings.
template <typename Curve>
constant_lambda_search searched(double target, Curve curve) {
  constant_lambda_search search(target);
  while (const std::optional<double> lambda = search.next_lambda()) search.measured(*lambda, curve(*lambda));
  return search;
}

TEST(ConstantLambdaSearch, ComesWithinTheToleranceWhereverTheLambdaLies) {
  // Slopes from a size that hardly moves with lambda to one that falls
  // nearly as fast as it; answers across the lambdas the steering reaches.
  for (const double slope : {-0.1, -0.3, -0.9}) {
    for (const double answer : {0.1, 1.7, 30.0, 2000.0}) {
      SCOPED_TRACE("slope " + std::to_string(slope) + ", lambda " + std::to_string(answer));
      const double target = 100000 * std::pow(answer, slope);
      const constant_lambda_search search = searched(target, [&](double l) { return power_curve(l, slope); });
      EXPECT_TRUE(search.met());
      EXPECT_NEAR(static_cast<double>(search.best_bytes()) / target, 1.0, constant_lambda_search::tolerance);
      EXPECT_EQ(search.best_bytes(), power_curve(search.best_lambda(), slope));
      EXPECT_LE(search.codings(), constant_lambda_search::most_codings);
    }
  }
}

TEST(ConstantLambdaSearch, StopsAtTheBoundTheSizeCannotPass) {
  // Even the finest lambda (1/16) gives a tenth of the size asked for: the
  // first guess (4), a step of at most three octaves (1/2), then the bound,
  // and nothing more to learn.
  const double finest = 100000 * std::pow(1.0 / 16, -0.2);
  const constant_lambda_search fine = searched(10 * finest, [](double l) { return power_curve(l, -0.2); });
  EXPECT_FALSE(fine.met());
  EXPECT_EQ(fine.best_lambda(), 1.0 / 16);
  EXPECT_EQ(fine.codings(), 3);
  // And a size no lambda up to 4096 can come down to.
  const double coarsest = 100000 * std::pow(4096.0, -0.2);
  const constant_lambda_search coarse = searched(coarsest / 10, [](double l) { return power_curve(l, -0.2); });
  EXPECT_FALSE(coarse.met());
  EXPECT_EQ(coarse.best_lambda(), 4096.0);
}

TEST(ConstantLambdaSearch, AStepInTheSizeEndsInTheNearestCoding) {
  // The size halves between lambda 6 and 6.01: a target inside the step
  // cannot be met, and the nearest coding of either side stands.
  const auto step = [](double l) { return std::uint64_t{l < 6 ? 20000u : 10000u}; };
  const constant_lambda_search search = searched(16000, step);
  EXPECT_FALSE(search.met());
  EXPECT_EQ(search.best_bytes(), 20000u);
  EXPECT_LE(search.codings(), constant_lambda_search::most_codings);
}

// An encoder whose window size, left open, is 160 when it is steered to
// the rate and 256 at a fixed lambda; 160 spends 30% more at any lambda,
// and its error is `error_160` times 256's at the same size.
struct windowed_coder {
  double error_160;
  int open_codings = 0;
  std::optional<whole_coding> operator()(double lambda, std::uint16_t n) {
    if (n == 0) {
      ++open_codings;
      n = lambda < 0 ? 160 : 256;
    }
    // Steered, it codes as at lambda 4.
    const bool steered = lambda < 0;
    if (steered) lambda = 4;
    const double share = n == 160 ? 1.3 : 1.0;
    const double bytes = share * static_cast<double>(power_curve(lambda, -0.3));
    // Error falling as the bytes grow, alike for both but for the factor,
    // and large beside lambda times the bits a plan is off its size (at
    // most 1% of the bytes, some 65,000 here at lambda 20, 156,000 at 48),
    // as a whole input's squared error is: about 6e7 at the size asked.
    const double error = 1e17 / (bytes * bytes) * (n == 160 ? error_160 : 1.0);
    return whole_coding{static_cast<std::uint64_t>(bytes), 80000, n, error, steered ? 2.0 : 0.0};
  }
};

TEST(ConstantLambdaPlan, SeeksLambdaAtEachWindowSizeChosenAndKeepsTheLessError) {
  // 80000 samples at 8000 Hz are 10 s; the bytes asked for are those of
  // 256's curve at lambda 20, which 160 spends at 20 x 1.3^(1 / 0.3),
  // about 47.9.
  const double asked = static_cast<double>(power_curve(20, -0.3)) / 10;
  const auto bit_rate = static_cast<std::uint32_t>(std::lround(asked * 8));
  struct case_of {
    double error_160;
    std::uint16_t chosen;
    double lambda;
  };
  for (const case_of c : {case_of{0.5, 160, 20 * std::pow(1.3, 1 / 0.3)}, case_of{2.0, 256, 20.0}}) {
    SCOPED_TRACE("160's error x " + std::to_string(c.error_160));
    windowed_coder coder{c.error_160};
    const std::optional<rate_plan> plan = plan_constant_lambda(8000, bit_rate, 0, std::ref(coder));
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->met);
    EXPECT_EQ(plan->window_size, c.chosen);
    EXPECT_NEAR(plan->lambda, c.lambda, 0.05 * c.lambda);
    EXPECT_NEAR(static_cast<double>(plan->bytes) / (asked * 10), 1.0, constant_lambda_search::tolerance);
    // Left open only to be steered, and once more at the lambda found.
    EXPECT_EQ(coder.open_codings, 2);
  }
  // A window size asked for is kept and never left open.
  windowed_coder fixed{1.0};
  const std::optional<rate_plan> at_100 = plan_constant_lambda(8000, bit_rate, 100, std::ref(fixed));
  ASSERT_TRUE(at_100.has_value());
  EXPECT_EQ(at_100->window_size, 100);
  EXPECT_EQ(fixed.open_codings, 0);
  EXPECT_TRUE(at_100->met);
}

// Where every fixed lambda misses (the sizes jump from 25% over to 37.5%
// under the size asked, 16000 bytes in 10 s), the coding steered in one
// pass, which met it, goes out.
TEST(ConstantLambdaPlan, SteeringInOnePassStandsWhereNoFixedLambdaComesAsNear) {
  const auto jumps = [](double lambda, std::uint16_t n) -> std::optional<whole_coding> {
    const std::uint64_t bytes = lambda < 0 ? 16000 : lambda < 6 ? 20000 : 10000;
    return whole_coding{bytes, 80000, n, 0, 2.0};
  };
  const std::optional<rate_plan> plan = plan_constant_lambda(8000, 12800, 100, jumps);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->lambda, steered_to_the_rate);
  EXPECT_EQ(plan->window_size, 100);
  EXPECT_EQ(plan->bytes, 16000u);
}

TEST(ConstantLambdaPlan, AFailedCodingEndsThePlan) {
  int codings = 0;
  const auto fails_second = [&](double lambda, std::uint16_t) -> std::optional<whole_coding> {
    if (++codings == 2) return std::nullopt;
    return whole_coding{power_curve(std::max(lambda, 4.0), -0.3), 80000, 256, 0, 2.0};
  };
  EXPECT_FALSE(plan_constant_lambda(8000, 2000, 100, fails_second).has_value());
  EXPECT_EQ(codings, 2);
}

}  // namespace
}  // namespace zovik::testing
