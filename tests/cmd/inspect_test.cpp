// zovik info and zovik test on complete, cut and broken streams.
#include <cstdio>
#include <thread>

#include <sys/wait.h>

#include "command_fixture.h"
#include "reliability/child_process.h"

namespace zovik::testing {
namespace {

// 1000 samples at 8000 Hz in windows of 100: ten blocks, 0.125 s.
class inspect_test : public command_test {
 protected:
  void SetUp() override {
    zk7_ = zovik402_encode(pcm_wave(test_signal(1000), 8000, 1, 16), 100);
    put("whole.zk7", zk7_);
  }
  bytes zk7_;
};

TEST_F(inspect_test, InfoShowsWhatTheHeaderDeclaresAndWhetherEveryBlockIsThere) {
  put("head.zk7", bytes(zk7_.begin(), zk7_.begin() + 18));
  const run_result run = zovik({"info", "whole.zk7", "head.zk7"});
  EXPECT_EQ(run.status, 0) << run.err;
  char bit_rate[32];
  std::snprintf(bit_rate, sizeof bit_rate, "%.1f", (zk7_.size() - 18) * 8 / 0.125 / 1000);
  const std::string fields =
      "  sample rate: 8000 Hz\n  samples:     1000\n  duration:    0:00:00.125\n  window size: 100\n";
  EXPECT_EQ(run.out, "whole.zk7:\n" + fields + "  bit rate:    " + bit_rate + " kbit/s\n" +
                         "  complete:    yes (10 blocks)\n" + "head.zk7:\n" + fields +
                         "  bit rate:    -\n  complete:    no (0 of 10 blocks)\n");
}

TEST_F(inspect_test, TestPassesCompleteStreamsAndFailsCutOrBrokenOnes) {
  const run_result good = zovik({"test", "whole.zk7"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, "whole.zk7: ok\n");
  EXPECT_EQ(zovik({"test", "-q", "whole.zk7"}).out, "");

  put("head.zk7", bytes(zk7_.begin(), zk7_.begin() + 18));
  put("half.zk7", bytes(zk7_.begin(), zk7_.begin() + static_cast<std::ptrdiff_t>(zk7_.size() / 2)));
  bytes other_magic = zk7_;
  other_magic[5] = '8';
  put("magic.zk7", other_magic);
  bytes wide_window = zk7_;
  wide_window[14] = 1;  // window 257
  wide_window[15] = 1;
  put("window.zk7", wide_window);
  put("short.zk7", bytes(zk7_.begin(), zk7_.begin() + 10));
  const run_result bad = zovik({"test", "-q", "head.zk7", "whole.zk7", "half.zk7", "magic.zk7", "window.zk7", "short.zk7"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("zovik: head.zk7: the stream ends early: 0 of 10 blocks\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("zovik: half.zk7: the stream ends early: "), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("zovik: magic.zk7: not a .zk7 file: no KVTzk7 signature\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("zovik: window.zk7: the header declares a window size that cannot be decoded"),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("zovik: short.zk7: not a .zk7 file: shorter than its 18-byte header\n"), std::string::npos)
      << bad.err;
  EXPECT_EQ(bad.err.find("whole.zk7"), std::string::npos);
}

}  // namespace
}  // namespace zovik::testing

namespace zovik::testing {
namespace {

// A stream of 16 MB that declares more samples than it holds: the header
// of a real stream with the count at its largest, then arbitrary bytes,
// which decode to something whatever they are.
bytes long_cut_stream(const bytes& real) {
  bytes stream(real.begin(), real.begin() + 18);
  for (int i = 10; i < 14; ++i) stream[i] = 0xFF;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < (16u << 20); ++i) {
    state = state * 1103515245u + 12345u;
    stream.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  return stream;
}

// Waits until the program `pid` has `file` open (or has ended).
void wait_until_open(pid_t pid, const std::filesystem::path& file) {
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (;;) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(entry.path(), unreadable) == file) return;
    }
    if (error) return;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The file is cut while it is read, however far the reading has come: the
// run ends in a report of a cut stream, never by a signal (a mapped file
// gives SIGBUS where its pages went away).
TEST_F(inspect_test, AFileThatShrinksWhileItIsReadEndsInAReport) {
  const bytes stream = long_cut_stream(zk7_);
  for (const char* what : {"test", "info"}) {
    for (int trial = 0; trial < 5; ++trial) {
      SCOPED_TRACE(std::string(what) + " trial " + std::to_string(trial));
      put("long.zk7", stream);
      const pid_t pid = start_program(program_path("zovik"), {what, "long.zk7"}, dir().path(), -1, -1, -1);
      wait_until_open(pid, std::filesystem::canonical(dir() / "long.zk7"));
      std::filesystem::resize_file(dir() / "long.zk7", 18 + 1000);
      const int status = wait_for(pid);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      // The stream never holds the blocks it declares: test fails it, info
      // shows it.
      EXPECT_EQ(WEXITSTATUS(status), std::string(what) == "test" ? 1 : 0);
    }
  }
}

// A pipe is read in pieces, never held whole: 24 MB through a limit of
// 20 MB on the whole address space (the program needs about 12 MB).
TEST_F(inspect_test, APipedStreamIsNotHeldWhole) {
  if (sanitized_build) GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
  put("head.zk7", long_cut_stream(zk7_));
  const run_result run =
      shell("(cat head.zk7; head -c 8000000 head.zk7) | (ulimit -v 20000; \"$ZOVIK\" info -) >/dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace zovik::testing
