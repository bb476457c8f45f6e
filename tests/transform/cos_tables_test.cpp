#include "transform/cos_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::counting_allocator;
using cos_tables = transform_testing::transform_test;

std::vector<std::vector<std::int32_t>> cos_rows(int n) {
  std::vector<std::vector<std::int32_t>> rows;
  for (int j = 0; j < n; ++j) rows.push_back(transform_testing::raw_values(cos[j], n));
  return rows;
}

TEST_F(cos_tables, SmallWindowSizesHoldTheTruncatedCosines) {
  // cos(pi/4) = 0.7071 -> 724; cos(pi/8) = 0.9239 -> 946; cos(3pi/8) = 0.3827 -> 391.
  const std::vector<std::vector<std::vector<std::int32_t>>> expected = {
      {{1024}},
      {{1024, 724}, {1024, -724}},
      {{1024, 946, 724, 391},
       {1024, 391, -724, -946},
       {1024, -391, -724, 946},
       {1024, -946, 724, -391}},
  };
  for (const auto& rows : expected) {
    const int n = int(rows.size());
    ASSERT_EQ(make_cos(std::uint16_t(n)), 1);
    EXPECT_EQ(cos_rows(n), rows) << "N = " << n;
    free_cos(std::uint16_t(n));
  }
}

TEST_F(cos_tables, CosIsARowArrayOfSeparateRows) {
  ASSERT_EQ(make_cos(255), 1);
  // The row array and 255 rows of 255 four-byte entries, first in that order.
  ASSERT_GE(counting_allocator::bytes.size(), 256u);
  EXPECT_EQ(counting_allocator::bytes[0], 255 * sizeof(fixed*));
  for (int j = 1; j <= 255; ++j) EXPECT_EQ(counting_allocator::bytes[j], 255 * 4u);
  for (int j = 0; j < 255; ++j) EXPECT_EQ(cos[j][0].raw, 1024) << j;
}

TEST_F(cos_tables, ATableIsBuiltOnceWhateverNTheLaterCallsPass) {
  ASSERT_EQ(make_cos(4), 1);
  fixed** const table = cos;
  const int allocations = counting_allocator::calls;
  EXPECT_EQ(make_cos(4), 1);
  EXPECT_EQ(make_cos(200), 1);
  EXPECT_EQ(cos, table);
  EXPECT_EQ(counting_allocator::calls, allocations);
  EXPECT_EQ(cos_rows(4)[1], (std::vector<std::int32_t>{1024, 391, -724, -946}));
}

TEST_F(cos_tables, FreeingReleasesEverythingAndAllowsARebuild) {
  free_cos(4);  // absent: nothing happens
  EXPECT_EQ(cos, nullptr);
  ASSERT_EQ(make_cos(2), 1);
  free_cos(2);
  EXPECT_EQ(cos, nullptr);
  EXPECT_EQ(counting_allocator::held, 0);
  ASSERT_EQ(make_cos(4), 1);
  EXPECT_EQ(cos[3][1].raw, -946);
  free_cos(4);
  EXPECT_EQ(counting_allocator::held, 0);
}

// Fails allocation number `fail_at` of make_cos(n) and checks the aftermath.
void expect_failed_cos_build(std::uint16_t n, int fail_at) {
  counting_allocator::calls = 0;
  counting_allocator::fail_at = fail_at;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(make_cos(n), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No memory for cos[].\n");
  EXPECT_EQ(cos, nullptr);
  EXPECT_EQ(counting_allocator::held, 0) << "allocation " << fail_at << " of N = " << n;
}

TEST_F(cos_tables, AFailedAllocationReleasesWhatWasBuilt) {
  // The row array, the first row, a middle row and the last row.
  for (int fail_at : {1, 2, 4, 9}) expect_failed_cos_build(8, fail_at);
  // Whichever allocation fails, a later call starts again and succeeds.
  counting_allocator::fail_at = 0;
  ASSERT_EQ(make_cos(8), 1);
  EXPECT_EQ(cos[0][4].raw, 724);
}

TEST_F(cos_tables, EveryAllocationOfCosCanFail) {
  // Count the allocations of a successful build, then fail each in turn.
  ASSERT_EQ(make_cos(5), 1);
  const int allocations = counting_allocator::calls;
  free_cos(5);
  for (int fail_at = 1; fail_at <= allocations; ++fail_at) expect_failed_cos_build(5, fail_at);
}

TEST_F(cos_tables, AnAllocationOfZeroBytesCountsAsFailed) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(make_cos(0), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No memory for cos[].\n");
  EXPECT_EQ(cos, nullptr);
  EXPECT_EQ(counting_allocator::calls, 0);
}

}  // namespace
}  // namespace zovik
