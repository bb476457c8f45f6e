#include "transform/simd_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "transform/fast_dct.h"
#include "transform/kernels.h"
#include "transform/transform_batch.h"

namespace zovik {
namespace {

TEST(SimdPaths, ThePortablePathRunsEverywhere) {
  EXPECT_TRUE(runs_here(simd_path::portable));
  EXPECT_EQ(usable_simd_path(simd_path::portable), simd_path::portable);
}

TEST(SimdPaths, TheWidestPathRunsHereAndNoWiderOneDoes) {
  const simd_path widest = widest_simd_path();
  EXPECT_TRUE(runs_here(widest));
  for (const simd_path path : all_simd_paths) {
    if (static_cast<int>(path) > static_cast<int>(widest)) {
      EXPECT_FALSE(runs_here(path)) << name_of(path);
    }
  }
}

TEST(SimdPaths, APathThatDoesNotRunHereGivesWayToTheWidestThatDoes) {
  for (const simd_path path : all_simd_paths) {
    const simd_path used = fast_dct_pair(path).path();
    EXPECT_EQ(used, runs_here(path) ? path : widest_simd_path()) << name_of(path);
    EXPECT_TRUE(runs_here(used)) << name_of(path);
  }
}

// One block per 32-bit lane: 128-bit pairs for the portable path, 256 bits
// for AVX2, two vectors of 512 bits for AVX-512; a batch fills them all.
TEST(SimdPaths, CarryOneBlockInEachLaneOfTheirVectors) {
  const struct {
    simd_path path;
    std::size_t lanes;
  } cases[] = {{simd_path::portable, 8}, {simd_path::avx2, 8}, {simd_path::avx512, 32}};
  for (const auto& c : cases) EXPECT_EQ(transform_batch % c.lanes, 0u) << name_of(c.path);
  for (const auto& c : cases) {
    if (runs_here(c.path)) {
      EXPECT_EQ(detail::kernels_for(c.path).lanes, c.lanes) << name_of(c.path);
    }
  }
}

// ZOVIK_SIMD=portable must reach the portable path on any machine; a name
// of a path this processor lacks, or no name at all, leaves the widest.
TEST(SimdPaths, ASettingNamesAPathThatRunsHereOrGivesTheWidest) {
  for (const simd_path path : all_simd_paths)
    EXPECT_EQ(simd_path_for_setting(name_of(path)), usable_simd_path(path)) << name_of(path);
  EXPECT_EQ(simd_path_for_setting("portable"), simd_path::portable);
  for (const char* setting : {static_cast<const char*>(nullptr), "", "AVX2", "avx2 ", "sse2", "?"})
    EXPECT_EQ(simd_path_for_setting(setting), widest_simd_path()) << (setting ? setting : "(none)");
  EXPECT_TRUE(runs_here(preferred_simd_path()));
}

TEST(SimdPaths, HaveNamesOfTheirOwn) {
  std::set<std::string> names;
  for (const simd_path path : all_simd_paths) names.insert(name_of(path));
  EXPECT_EQ(names, (std::set<std::string>{"portable", "avx2", "avx512"}));
}

}  // namespace
}  // namespace zovik
