#include "transform/cos_tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transform/cosine.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::counting_memory;

std::vector<std::vector<std::int32_t>> rows_of(const direct_cos_table& table) {
  std::vector<std::vector<std::int32_t>> rows(std::size_t(table.size()));
  for (int j = 0; j < table.size(); ++j)
    for (int k = 0; k < table.size(); ++k) rows[std::size_t(j)].push_back(table.at(j, k).raw);
  return rows;
}

TEST(DirectCosTable, SmallWindowSizesHoldTheTruncatedCosines) {
  // cos(pi/4) = 0.7071 -> 724; cos(pi/8) = 0.9239 -> 946; cos(3pi/8) = 0.3827 -> 391.
  const std::vector<std::vector<std::vector<std::int32_t>>> expected = {
      {{1024}},
      {{1024, 724}, {1024, -724}},
      {{1024, 946, 724, 391},
       {1024, 391, -724, -946},
       {1024, -391, -724, 946},
       {1024, -946, 724, -391}},
  };
  counting_memory memory;
  for (const auto& rows : expected) {
    const direct_cos_table table(int(rows.size()), memory);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(rows_of(table), rows) << "N = " << rows.size();
  }
}

// The program's correctly rounded cosine of the angle evaluated as the
// table's definition writes it, truncated, for every window size: this also
// settles the entries of exactly 1/2 for N divisible by 3 (N = 3: cos[0][2]
// and cos[2][2]), whose value the last bit of the double decides, and shows
// that settling entries by their residue modulo a whole turn changes none.
TEST(DirectCosTable, EveryEntryIsTheTruncatedCorrectlyRoundedCosine) {
  constexpr double pi = 3.141592653589793;
  counting_memory memory;
  for (int n = 1; n <= 256; ++n) {
    const direct_cos_table table(n, memory);
    ASSERT_TRUE(table.ok());
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const fixed expected(correctly_rounded_cos(((j * 2.0 + 1) * k * pi) / (n * 2.0)));
        ASSERT_EQ(table.at(j, k), expected) << "N = " << n << ", j = " << j << ", k = " << k;
        ASSERT_EQ(direct_cos(n, j, k), expected);
      }
  }
}

TEST(DirectCosTable, ColumnZeroIsOne) {
  counting_memory memory;
  const direct_cos_table table(255, memory);
  for (int j = 0; j < 255; ++j) EXPECT_EQ(table.at(j, 0).raw, 1024) << j;
}

// The two 16-bit copies hold the same entries, row by row and column by
// column, and zeros after the N entries of each row of either copy.
TEST(DirectCosTable, BothCopiesHoldTheTableAndZerosAfterIt) {
  counting_memory memory;
  for (const int n : {1, 3, 31, 32, 33, 100, 255, 256}) {
    const direct_cos_table table(n, memory);
    ASSERT_TRUE(table.ok());
    const std::size_t stride = table.stride();
    EXPECT_EQ(stride % direct_cos_table::row_unit, 0u) << n;
    EXPECT_GE(stride, std::size_t(n));
    EXPECT_LT(stride, std::size_t(n) + direct_cos_table::row_unit);
    for (std::size_t a = 0; a < std::size_t(n); ++a)
      for (std::size_t b = 0; b < stride; ++b) {
        const bool inside = b < std::size_t(n);
        const std::int32_t row = table.rows16()[a * stride + b], column = table.columns16()[a * stride + b];
        ASSERT_EQ(row, inside ? table.at(int(a), int(b)).raw : 0) << "N = " << n << ", row " << a << ", " << b;
        ASSERT_EQ(column, inside ? table.at(int(b), int(a)).raw : 0) << "N = " << n << ", column " << a << ", " << b;
      }
  }
}

// 261,120 bytes for N = 255: two 16-bit copies of 255 rows padded to 256
// entries, about what one table of 4-byte entries takes (260,100), in one
// request, released with the table.
TEST(DirectCosTable, TakesOneAllocationForBothCopies) {
  counting_memory memory;
  {
    const direct_cos_table table(255, memory);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(memory.requests, std::vector<std::size_t>{2 * 255 * 256 * sizeof(std::int16_t)});
    EXPECT_EQ(memory.held, 1);
  }
  EXPECT_EQ(memory.held, 0);
}

TEST(DirectCosTable, WithoutMemoryItIsEmptyAndHoldsNothing) {
  counting_memory memory;
  memory.fail_at = 1;
  const direct_cos_table table(8, memory);
  EXPECT_FALSE(table.ok());
  EXPECT_EQ(memory.held, 0);
}

// A window size of 0 would be an allocation of zero bytes, which counts as
// failed; nothing is asked of the memory.
TEST(DirectCosTable, WindowSizesOutsideOneTo256AreRefused) {
  counting_memory memory;
  for (const int n : {0, -1, 257, 65535}) EXPECT_FALSE(direct_cos_table(n, memory).ok()) << n;
  EXPECT_TRUE(memory.requests.empty());
}

}  // namespace
}  // namespace zovik
