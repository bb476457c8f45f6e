// The format's tables owe nothing to the C library's cos: with one that is
// an ulp off preloaded (shifted_cos.cpp), in either direction, every cosine
// table comes out byte for byte as without it, and the format lock's table
// tests pass. Moving glibc's cos so changes the entries worth exactly 1/2,
// 0 and 1 of a table built with it, and with them the files. The preloaded
// cos is seen to differ first, so that a preload that did nothing cannot
// pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"

namespace zovik::testing {
namespace {

// The preload would come before the sanitizer's runtime, which refuses to
// start then unless told that this is meant; the shim allocates nothing.
std::vector<std::string> shifted_cos_environment(const std::string& direction) {
  std::vector<std::string> settings = {"LD_PRELOAD=" SHIFTED_COS_PATH, "ZOVIK_COS_SHIFT=" + direction};
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
  return settings;
}

run_result run_with(const std::string& program, const std::vector<std::string>& args, const std::string& direction) {
  temp_dir dir;
  child_conditions conditions;
  if (!direction.empty()) conditions.environment = shifted_cos_environment(direction);
  return run_under(program, args, dir.path(), conditions);
}

double library_cos_of_half(const std::string& direction) {
  const run_result run = run_with(COS_TABLE_DUMP_PATH, {"--library-cos", "0.5"}, direction);
  EXPECT_EQ(run.status, 0) << run.err;
  return std::strtod(run.out.c_str(), nullptr);
}

TEST(ShiftedLibraryCos, LeavesEveryCosineTableAsItIs) {
  const double library = library_cos_of_half("");
  ASSERT_GT(library, 0.87);  // cos(1/2) = 0.8775825618903728
  const run_result plain = run_with(COS_TABLE_DUMP_PATH, {}, "");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(plain.out.size(), 4 * (5'625'216u + 1025u));  // sum of N^2 for N = 1 to 256, and male_cos
  for (const std::string direction : {"up", "down"}) {
    SCOPED_TRACE("cos moved " + direction);
    EXPECT_EQ(library_cos_of_half(direction), std::nextafter(library, direction == "up" ? 2.0 : 0.0));
    const run_result shifted = run_with(COS_TABLE_DUMP_PATH, {}, direction);
    ASSERT_EQ(shifted.status, 0) << shifted.err;
    EXPECT_TRUE(shifted.out == plain.out) << "the tables differ";
    const run_result lock = run_with(FORMAT_LOCK_TESTS_PATH, {"--gtest_filter=CosTableLock.*"}, direction);
    EXPECT_EQ(lock.status, 0) << lock.out;
    EXPECT_NE(lock.out.find("[  PASSED  ] 3 tests"), std::string::npos) << lock.out;
  }
}

}  // namespace
}  // namespace zovik::testing
