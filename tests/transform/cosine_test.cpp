#include "transform/cosine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "transform/cosine_evaluation.h"
#include "wide_cosine.h"

namespace zovik {
namespace {

using transform_testing::is_nearest_double;
using transform_testing::wide_cos;

constexpr double pi = 3.141592653589793;

// Every angle whose cosine the program takes: the direct tables' for every
// window size, ((2j + 1) k pi) / (2N), and the tuned encoder's model of the
// decoder, (m pi) / (2N) for m below 4N, which include the fast transforms'
// table at N = 256 and pi / 4.
std::vector<double> every_angle_used() {
  std::vector<double> angles;
  for (int n = 1; n <= 256; ++n) {
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) angles.push_back(((j * 2.0 + 1) * k * pi) / (n * 2.0));
    for (int m = 0; m < 4 * n; ++m) angles.push_back(static_cast<double>(m) * pi / (2.0 * n));
  }
  return angles;
}

// Whether a long double cosine, if the machine has one of 64 bits or more,
// settles which double is nearest: it must lie clear of the midpoint by
// more than its own error, taken as 2^-60 of its value (the C library's is a
// unit or two of 2^-64). Tiny cosines are left to the wide reference: their
// error counts against a much finer spacing of doubles.
enum class long_double_says { nearest, not_nearest, cannot_tell };

long_double_says judge_with_long_double(double x, double r) {
  if (std::numeric_limits<long double>::digits < 64) return long_double_says::cannot_tell;
  const long double c = std::cos(static_cast<long double>(x));
  if (std::fabs(c) < 0x1p-10L) return long_double_says::cannot_tell;
  const double neighbour = c > r ? std::nextafter(r, 2.0) : std::nextafter(r, -2.0);
  const long double half_gap = std::fabs(static_cast<long double>(neighbour) - r) / 2;
  const long double distance = std::fabs(c - r), error = std::fabs(c) * 0x1p-60L;
  if (distance < half_gap - error) return long_double_says::nearest;
  if (distance > half_gap + error) return long_double_says::not_nearest;
  return long_double_says::cannot_tell;
}

TEST(CorrectlyRoundedCos, IsTheNearestDoubleAtEveryAngleTheProgramUses) {
  int long_double_undecided = 0;
  for (const double x : every_angle_used()) {
    const double r = correctly_rounded_cos(x);
    const long_double_says verdict = judge_with_long_double(x, r);
    if (verdict == long_double_says::nearest) continue;
    ASSERT_NE(verdict, long_double_says::not_nearest) << std::hexfloat << "x = " << x << ", cos = " << r;
    ++long_double_undecided;
    ASSERT_TRUE(is_nearest_double(r, wide_cos(x))) << std::hexfloat << "x = " << x << ", cos = " << r;
  }
  // About one angle in 300 lies too near a midpoint for a long double.
  RecordProperty("settled_by_the_wide_reference", long_double_undecided);
}

// Worked from pi = 3.14159265358979323846264338..., whose double pi_d lies
// 1.2246467991473532e-16 below it.
TEST(CorrectlyRoundedCos, WorkedValues) {
  const struct {
    double x;
    double cos;
  } worked[] = {
      {0.0, 1.0},
      {-0.0, 1.0},
      // cos(pi_d) = -1 + 7.5e-33 and cos(2 pi_d) = 1 - 3.0e-32: both round
      // to the whole number (a cosine of 1 a bit low would truncate to 1023).
      {pi, -1.0},
      {2 * pi, 1.0},
      // pi_d / 2 lies (pi - pi_d) / 2 = 6.1232339957367659e-17 below pi / 2,
      // and its cosine is that angle's sine, nearest double 6.123233995736766e-17.
      {pi / 2, 6.123233995736766e-17},
      {-pi / 2, 6.123233995736766e-17},
      // The next double up lies 2^-52 - 6.1232e-17 = 1.6081226496766364922e-16
      // above pi / 2; of the doubles -1.6081226496766366005e-16 (1.08e-32
      // away) and -1.6081226496766363540e-16 (1.38e-32 away) the first is
      // nearer, though a cos accurate only to an ulp may give the second.
      {0x1.921fb54442d19p+0, -0x1.72cece675d1fdp-53},
      // pi_d / 3 lies 1.1484e-16 below pi / 3: the cosine is 1/2 +
      // sin(pi / 3) 1.1484e-16 = 0.50000000000000009945, nearer to the double
      // 2^-53 above 1/2 than to 1/2. It is the angle of cos[0][2] at N = 3,
      // (1 * 2 * pi_d) / 6, which is therefore 512, not 511.
      {pi / 3, 0.5000000000000001},
  };
  for (const auto& w : worked) EXPECT_EQ(correctly_rounded_cos(w.x), w.cos) << std::hexfloat << w.x;
  EXPECT_EQ(truncated_cos(((0 * 2.0 + 1) * 2 * pi) / (3 * 2.0)).raw, 512);
}

TEST(CorrectlyRoundedCos, AnglesOutsideItsRangeGiveNaNAndTruncateToZero) {
  for (const double x : {0x1p20 + 1, -0x1p21, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(correctly_rounded_cos(x))) << x;
    EXPECT_EQ(truncated_cos(x).raw, 0) << x;
    EXPECT_FALSE(settled_truncated_cos(x, 0).has_value()) << x;
  }
  EXPECT_EQ(correctly_rounded_cos(0x1p20), correctly_rounded_cos(-0x1p20));
  EXPECT_TRUE(is_nearest_double(correctly_rounded_cos(0x1p20), wide_cos(0x1p20)));
}

// The quick estimate that settles most table entries stays within the
// 2^-50 its margin assumes, and whatever it settles is what the accurate
// evaluation gives: a truncated entry, or the float of the decoder's model.
TEST(TruncatedCos, TheQuickEstimateSettlesOnlyWhatTheAccurateCosineGives) {
  int accurate = 0;
  for (const double x : every_angle_used()) {
    const double r = correctly_rounded_cos(x);
    ASSERT_LE(std::fabs(cosine_evaluation::quick_cos(x) - r), 0x1p-50) << std::hexfloat << x;
    ASSERT_EQ(truncated_cos(x), fixed(r)) << std::hexfloat << x;
    const double for_float = cos_for_float(x);
    ASSERT_EQ(static_cast<float>(for_float), static_cast<float>(r)) << std::hexfloat << x;
    ASSERT_LE(std::fabs(for_float - r), 0x1p-40) << std::hexfloat << x;
    const std::optional<fixed> settled = settled_truncated_cos(x, 0x1p-40);
    if (!settled) {
      ++accurate;
      continue;
    }
    ASSERT_EQ(*settled, fixed(r)) << std::hexfloat << x;
  }
  RecordProperty("evaluated_accurately", accurate);
}

}  // namespace
}  // namespace zovik
