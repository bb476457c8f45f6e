#include "transform/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <type_traits>

#include "transform/fixed_io.h"

namespace zovik {
namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

fixed raw(std::int32_t r) { return fixed::from_raw(r); }

// Integer arguments pick the integer constructor and fractions the double one
// without ambiguity; both are usable in constant expressions.
static_assert(fixed(0).raw == 0);
static_assert(fixed(std::uint16_t{256}).raw == 262144);
static_assert(fixed(std::int16_t{-128}).raw == -131072);
static_assert(fixed(2.0 / 256).raw == 8);
static_assert(fixed(0.5f).raw == 512);

// A bare number never turns into a fixed value on its own: `x * 2` or
// `fixed f = 0.5` would hide which of the two conversions runs.
static_assert(!std::is_convertible_v<int, fixed>);
static_assert(!std::is_convertible_v<double, fixed>);

struct double_case {
  double value;
  std::int32_t raw;
};

TEST(FixedFromDouble, TruncatesTowardZeroAndKeepsLow32Bits) {
  const double_case cases[] = {
      {1.5, 1536},
      {-1.5, -1536},
      {0.0009, 0},  // 0.92 units
      {-0.0009, 0},  // toward zero, not down to -1
      {20.0, 20480},
      {std::sqrt(2.0), 1448},  // 1448.15
      {2.0 / 256, 8},
      {-0.49999999999999994, -511},  // 511.99999999999994 truncated
      {2047.0, 2096128},
      {2097152.0, int32_min},  // 2^31 wraps
      {4194304.0, 0},  // 2^32
      {-2097152.0, int32_min},
      // 2^52 + 1 gives 2^62 + 1024: only the 1024 survives in the low half.
      {4503599627370497.0, 1024},
      {-4503599627370497.0, -1024},
      // 2^53 - 1 gives 2^63 - 1024, the last value inside the int64 range.
      {9007199254740991.0, -1024},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed(c.value).raw, c.raw) << c.value;
}

TEST(FixedFromDouble, OutsideTheInt64RangeGivesZero) {
  const double beyond[] = {9007199254740992.0,  // 2^53: 2^63 after scaling
                           -1e300, 1e300, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double x : beyond) EXPECT_EQ(fixed(x).raw, 0) << x;
  // -2^63 itself is an int64; its low half is 0 as well.
  EXPECT_EQ(fixed(-9007199254740992.0).raw, 0);
}

TEST(FixedFromInteger, ScalesBy1024Wrapping) {
  EXPECT_EQ(fixed(1).raw, 1024);
  EXPECT_EQ(fixed(-128).raw, -131072);
  EXPECT_EQ(fixed(2097151).raw, 2147482624);
  EXPECT_EQ(fixed(2097152).raw, int32_min);
  EXPECT_EQ(fixed(int32_max).raw, -1024);  // (2^31 - 1) * 1024 mod 2^32
}

struct binary_case {
  fixed a, b;
  std::int32_t raw;
};

TEST(FixedProduct, ShiftsTheLow32BitsTowardMinusInfinity) {
  const binary_case cases[] = {
      {raw(-512), raw(1), -1},   // -0.5 units rounds down
      {raw(-1024), raw(1), -1},  // exactly -1 unit
      {raw(3072), raw(-1), -3},
      {raw(-1), raw(1), -1},
      {raw(1), raw(1), 0},
      {fixed(-0.5), fixed(0.5), -256},
      {fixed(2047.0), fixed(1.0), 2096128},
      {fixed(2048.0), fixed(1.0), -2097152},  // 2^31 wraps to -2^31, shifted
      {raw(65536), raw(65536), 0},            // 2^32: nothing left in the low half
  };
  for (const auto& c : cases) EXPECT_EQ((c.a * c.b).raw, c.raw) << c.a.raw << " * " << c.b.raw;
}

TEST(FixedQuotient, TruncatesTowardZero) {
  const binary_case cases[] = {
      {fixed(1), fixed(3), 341},  // 1024 * 1024 / 3072 = 341.33
      {fixed(-1), fixed(3), -341},
      {raw(-1), fixed(2.0), 0},  // -1024 / 2048 = -0.5 toward zero
      {fixed(2048.0), fixed(1.0), -2097152},  // the shifted dividend wraps
      {fixed(-2048.0), raw(-1), int32_min},   // -2^31 / -1 wraps back to -2^31
      {raw(7), fixed(2), 3},                  // dividing by fixed(n) gives trunc(raw / n)
      {raw(-7), fixed(2), -3},
  };
  for (const auto& c : cases) EXPECT_EQ((c.a / c.b).raw, c.raw) << c.a.raw << " / " << c.b.raw;
}

TEST(FixedQuotient, MapsEightBitSamplesOntoTheFixedRange) {
  // (s - 128) / 128 as fixed values is exactly (s - 128) * 8 in raw units:
  // ((s - 128) * 1024 * 1024) / (128 * 1024).
  for (int s = 0; s < 256; ++s) EXPECT_EQ((fixed(s - 128) / fixed(128)).raw, (s - 128) * 8) << s;
}

TEST(FixedCompoundAssignment, WrapsAndDividesLikeTheOperators) {
  fixed x = raw(int32_max);
  x += raw(1);
  EXPECT_EQ(x.raw, int32_min);
  x = fixed(-1);
  x /= fixed(3);
  EXPECT_EQ(x.raw, -341);
}

TEST(FixedComparison, ComparesAll32BitsAsSigned) {
  EXPECT_TRUE(raw(-1) < raw(0));
  EXPECT_FALSE(raw(0) < raw(-1));
  EXPECT_TRUE(raw(0) > raw(-1));
  EXPECT_TRUE(raw(5) <= raw(5));
  EXPECT_TRUE(raw(5) >= raw(5));
  EXPECT_FALSE(raw(6) <= raw(5));
  EXPECT_FALSE(raw(65536) == raw(0));
  EXPECT_TRUE(raw(int32_min) < raw(int32_max));
  EXPECT_TRUE(fixed(1) == raw(1024));
}

TEST(FixedExtraction, ReadsADoubleAndConvertsItLikeTheConstructor) {
  std::istringstream in("1.5 -0.0009 2e-3 x");
  fixed a, b, c;
  in >> a >> b >> c;
  EXPECT_EQ(a.raw, 1536);
  EXPECT_EQ(b.raw, 0);
  EXPECT_EQ(c.raw, 2);  // 2.048
  fixed untouched = raw(77);
  EXPECT_FALSE(in >> untouched);
  EXPECT_EQ(untouched.raw, 77);
}

}  // namespace
}  // namespace zovik
