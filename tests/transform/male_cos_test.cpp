#include "transform/male_cos.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "transform/cosine.h"

namespace zovik {
namespace {

constexpr double pi = 3.141592653589793;

// The table is made while compiling; the correctly rounded cosine of the
// angle as the table's definition writes it, evaluated at run time, must
// truncate to the same raw value at every entry.
TEST(MaleCos, EveryEntryIsTheTruncatedCorrectlyRoundedCosine) {
  constexpr int n = 256;
  for (int j = 0; j <= 4 * n; ++j)
    EXPECT_EQ(male_cos[std::size_t(j)], fixed(correctly_rounded_cos((j * pi) / (n * 2.0)))) << j;
  for (std::size_t j = 4 * n + 1; j < male_cos_size; ++j) EXPECT_EQ(male_cos[j].raw, 0) << j;
}

// cos(pi/4) = 0.70711 -> 724; cos(255 pi / 512) = 0.00614 -> 6. j = 256 and
// 768 give cosines of about +-6e-17 in double precision: truncated to 0, not
// +-1; j = 0, 512 and 1024 are exactly 1, -1 and 1.
TEST(MaleCos, HoldsOnePeriodAndThreeZeros) {
  EXPECT_EQ(male_cos_size, 1028u);
  const struct {
    std::size_t j;
    std::int32_t raw;
  } entries[] = {{0, 1024},    {1, 1023},   {128, 724},    {255, 6}, {256, 0},     {257, -6},
                 {384, -724},  {511, -1023}, {512, -1024}, {768, 0}, {1024, 1024}, {1025, 0}, {1027, 0}};
  for (const auto& e : entries) EXPECT_EQ(male_cos[e.j].raw, e.raw) << e.j;
}

}  // namespace
}  // namespace zovik
