// Running out of memory anywhere in a run, from the command line to the
// last job: each allocation of a run is failed in turn, through a preloaded
// allocator, and every run must end with status 1 and a message (or 0,
// where the failure was never reached or could be done without), never by
// an abort, and leave no temporary file of any job. The first sweep reads
// WAVE files only, so that no third-party library, which may crash where
// memory runs out, is on its path; the sweep over every path is a CI check.
#include "command_fixture.h"
#include "reliability/child_process.h"

namespace zovik::testing {
namespace {

TEST_F(command_test, EachFailedAllocationEndsInAMessageAndLeavesNoTemporaryFile) {
  if (!allocator_can_be_preloaded) GTEST_SKIP() << "an allocator cannot be preloaded under AddressSanitizer";
  put("a.wav", pcm_wave(test_signal(6000), 8000, 1, 16));
  put("b.wav", pcm_wave(test_signal(3000), 11025, 2, 16));
  ASSERT_EQ(zovik({"encode", "-q", "-o", "a.zk7", "a.wav"}).status, 0);
  std::filesystem::create_directory(dir() / "out");
  struct path {
    std::vector<std::string> args;
    std::set<std::string> made;  // what a successful run writes into out/
  };
  const path paths[] = {
      // Two jobs at once: one job's failure must not take the other's
      // temporary file with it, nor leave it.
      {{"encode", "-q", "-j", "2", "-d", "out", "a.wav", "b.wav"}, {"a.zk7", "b.zk7"}},
      {{"test", "a.zk7"}, {}},
  };
  const std::set<std::string> before = files_in(dir().path());
  for (const path& p : paths) {
    const unsigned long total = allocations_of(program_path("zovik"), p.args, dir().path());
    ASSERT_GT(total, 0u) << p.args[0];
    std::filesystem::remove_all(dir() / "out");
    std::filesystem::create_directory(dir() / "out");
    for (unsigned long k = 1; k <= total; ++k) {
      SCOPED_TRACE(p.args[0] + ", allocation " + std::to_string(k) + " of " + std::to_string(total));
      child_conditions conditions;
      conditions.environment = {"LD_PRELOAD=" FAILING_MALLOC_PATH, "ZOVIK_FAIL_ALLOC=" + std::to_string(k)};
      const run_result run = run_under(program_path("zovik"), p.args, dir().path(), conditions);
      ASSERT_TRUE(run.status == 0 || run.status == 1) << "ended by a signal: " << run.err;
      if (run.status == 1) {
        EXPECT_NE(run.err.find("zovik: "), std::string::npos);
      }
      EXPECT_EQ(files_in(dir().path()), before);
      // A job that failed leaves nothing; one that finished, its output.
      const std::set<std::string> made = files_in(dir() / "out");
      if (run.status == 0) {
        EXPECT_EQ(made, p.made);
      }
      for (const std::string& name : made) {
        EXPECT_EQ(p.made.count(name), 1u) << name;
        std::filesystem::remove(dir() / "out" / name);
      }
    }
  }
}

// libsndfile gives fewer frames than a FLAC file declares, with no error,
// when an allocation inside it fails: the run must fail then, not keep a
// .zk7 file that holds part of the sound or none of it.
TEST_F(command_test, AFailedAllocationInsideLibsndfileNeverKeepsAShortenedSound) {
  if (!allocator_can_be_preloaded) GTEST_SKIP() << "an allocator cannot be preloaded under AddressSanitizer";
  constexpr std::uint32_t frames = 33075;
  put("s.wav", pcm_wave(test_signal(frames), 22050, 1, 16));
  ASSERT_EQ(shell("flac -s --delete-input-file s.wav").status, 0);
  const std::vector<std::string> args{"encode", "-q", "-f", "-o", "s.zk7", "s.flac"};
  const unsigned long total = allocations_of(program_path("zovik"), args, dir().path());
  ASSERT_GT(total, 0u);
  int refused = 0;
  for (unsigned long k = 1; k <= total; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    std::filesystem::remove(dir() / "s.zk7");
    child_conditions conditions;
    conditions.environment = {"LD_PRELOAD=" FAILING_MALLOC_PATH, "ZOVIK_FAIL_ALLOC=" + std::to_string(k)};
    const run_result run = run_under(program_path("zovik"), args, dir().path(), conditions);
    if (run.status != 0) {
      // A crash inside libFLAC or libsndfile cannot be mended, but it too
      // leaves nothing behind.
      EXPECT_TRUE(run.status == 1 || run.status == -1) << run.err;
      EXPECT_EQ(files_in(dir().path()), (std::set<std::string>{"s.flac"}));
      refused += run.err.find("zovik: s.flac: read failed: the sound ends after ") == 0;
      continue;
    }
    const bytes zk7 = get("s.zk7");
    ASSERT_GE(zk7.size(), 18u);
    const std::uint32_t declared = zk7[10] | zk7[11] << 8 | zk7[12] << 16 | static_cast<std::uint32_t>(zk7[13]) << 24;
    EXPECT_EQ(declared, frames);
  }
  // The failures that cut the sound were there to be found.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zovik::testing
