// Every allocation of a run may fail: each one is failed in turn, through a
// preloaded allocator, and the run must end with a message and status 1 (or
// succeed, where the program could do without), never abort, and leave no
// output behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

TEST(AllocationFailure, EachFailedAllocationEndsTheRunCleanly) {
  if (!allocator_can_be_preloaded) GTEST_SKIP() << "an allocator cannot be preloaded under AddressSanitizer";
  temp_dir dir;
  write_file(dir / "in.wav", mono8(test_tone(1500)));
  ASSERT_EQ(run_program(program_path("zovik402"), {"e", "in", "in"}, dir.path()).status, 0);
  ASSERT_EQ(run_program(program_path("zovik402"), {"e", "-ws255", "in", "in255"}, dir.path()).status, 0);
  // A name longer than any small-string buffer, so that it lives on the heap.
  const std::string long_name = std::string(120, 'n') + ".zk7";
  const std::vector<std::vector<std::string>> runs = {
      {"e", "in", long_name}, {"e", "-ws255", "in", "out"}, {"d", "in", "out"}, {"d", "in255", "out"}};
  const std::set<std::string> before = files_in(dir.path());
  for (const std::vector<std::string>& args : runs) {
    const std::string output = args.back() == "out" ? (args[0] == "e" ? "out.zk7" : "out.wav") : args.back();
    const unsigned long total = allocations_of(program_path("zovik402"), args, dir.path());
    ASSERT_GT(total, 0u) << args[0] << " " << output;
    fs::remove(dir / output);
    for (unsigned long k = 1; k <= total; ++k) {
      SCOPED_TRACE(args[0] + " -> " + output + ", allocation " + std::to_string(k) + " of " + std::to_string(total));
      child_conditions conditions;
      conditions.environment = {"LD_PRELOAD=" FAILING_MALLOC_PATH, "ZOVIK_FAIL_ALLOC=" + std::to_string(k)};
      const run_result result = run_under(program_path("zovik402"), args, dir.path(), conditions);
      ASSERT_TRUE(result.status == 0 || result.status == 1) << "ended by a signal or an abort: " << result.err;
      if (result.status == 0) {
        fs::remove(dir / output);
      } else {
        EXPECT_FALSE(result.err.empty());
      }
      EXPECT_EQ(files_in(dir.path()), before);
    }
  }
}

// The WAVE functions of the library report a failed allocation as
// ZOVIK_ERR_NO_MEMORY, whichever it is, and never abort.
TEST(AllocationFailure, TheLibrarysWaveReaderReportsEachAsNoMemory) {
  if (!allocator_can_be_preloaded) GTEST_SKIP() << "an allocator cannot be preloaded under AddressSanitizer";
  temp_dir dir;
  write_file(dir / "in.wav", pcm_wave(std::vector<int>(3000, -1234), 8000, 2, 16));
  const unsigned long total = allocations_of(WAVE_API_PROBE_PATH, {"in.wav"}, dir.path());
  ASSERT_GT(total, 0u);
  for (unsigned long k = 1; k <= total; ++k) {
    child_conditions conditions;
    conditions.environment = {"LD_PRELOAD=" FAILING_MALLOC_PATH, "ZOVIK_FAIL_ALLOC=" + std::to_string(k)};
    EXPECT_EQ(run_under(WAVE_API_PROBE_PATH, {"in.wav"}, dir.path(), conditions).status, 3)
        << "allocation " << k << " of " << total;
  }
}

// The encoders and decoders of the library report a failed allocation as
// ZOVIK_ERR_NO_MEMORY, whichever it is, or do without what it was for: no
// exception escapes into the C caller (which would abort it), and an output
// buffer that cannot grow is no failed write.
TEST(AllocationFailure, TheLibrarysEncodersAndDecodersReportEachAsNoMemory) {
  if (!allocator_can_be_preloaded) GTEST_SKIP() << "an allocator cannot be preloaded under AddressSanitizer";
  temp_dir dir;
  const unsigned long total = allocations_of(CODEC_API_PROBE_PATH, {}, dir.path());
  ASSERT_GT(total, 0u);
  const run_result normal = run_under(CODEC_API_PROBE_PATH, {}, dir.path(), child_conditions{});
  ASSERT_EQ(normal.status, 0);
  for (unsigned long k = 1; k <= total; ++k) {
    child_conditions conditions;
    conditions.environment = {"LD_PRELOAD=" FAILING_MALLOC_PATH, "ZOVIK_FAIL_ALLOC=" + std::to_string(k)};
    const run_result result = run_under(CODEC_API_PROBE_PATH, {}, dir.path(), conditions);
    EXPECT_TRUE(result.status == 0 || result.status == 3)
        << "status " << result.status << ", allocation " << k << " of " << total << ": " << result.err;
    // The tuned stream, when it comes, is the one an unhindered run writes.
    if (result.status == 0) {
      EXPECT_EQ(result.out, normal.out) << "allocation " << k << " of " << total;
    }
  }
}

}  // namespace
}  // namespace zovik::testing
