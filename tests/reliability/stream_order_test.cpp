// The texts of a run reach a combined log in the order the run printed
// them, and a terminal sees the running count while the work goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "child_process.h"
#include "codec/codec_harness.h"
#include "support/expected_texts.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

const std::string banner = expected_banner("zovik402");
const std::string& usage = expected_usage;

const std::string encoding_256 = "Assuming DCT window size =  256\nCompressing .wav to .zk7...\n";

// Each kind of text on the error stream, between texts on standard output:
// with both streams in one file, standard output comes first as printed.
TEST(StreamOrder, ACombinedLogReadsInTheOrderOfPrinting) {
  temp_dir dir;
  write_file(dir / "in.wav", mono8(bytes(100, 128)));
  write_file(dir / "bad.wav", bytes(12, 'x'));
  write_file(dir / "cut.zk7", bytes(10, 'K'));
  ASSERT_EQ(run_program(program_path("zovik402"), {"e", "in", "in"}, dir.path()).status, 0);
  fs::create_symlink("/dev/full", dir / "full.wav");
  struct logged_run {
    std::vector<std::string> args;
    std::string log;  // after the banner
  };
  // 100 samples are one block of 256, or two of 64 (counts shown while they
  // pass 0 and then 273).
  const std::string decoded = "Decompressing .zk7 to .wav...\nSamples generated:\n100\nDone!\n";
  const logged_run cases[] = {
      {{"x", "a", "b"}, "Bad parameter  - type ZOVIK h for help.\n" + usage},
      {{"e", "-ws9", "a"}, "No input/output files given.\n" + usage},
      {{"e", "a", "b", "c"}, "Too many file names given.\n" + usage},
      {{"e", "none", "out"}, "Error opening input file: none.wav\n"},
      {{"e", "bad", "out"}, encoding_256 + "Bad .wav header => exiting.\nDone!\n"},
      {{"d", "cut", "out"}, "Decompressing .zk7 to .wav...\nError reading .zk7 header.\nDone!\n"},
      {{"e", "-ws300", "in", "odd"},
       "K out of range 1..256\nAssuming DCT window size =   64\nCompressing .wav to .zk7...\n"
       "Samples processed:\n64\r128\nDone!\n"},
      {{"d", "in", "out", "-ws1"}, "Bad number of parameters.\n" + decoded},
      {{"d", "in", "full"}, decoded + "Error writing output file.\n"},
  };
  for (const logged_run& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    child_conditions conditions;
    conditions.merged = true;
    const run_result result = run_under(program_path("zovik402"), c.args, dir.path(), conditions);
    EXPECT_EQ(result.out, banner + c.log);
  }
}

// On a terminal each count shows at once: the test reads the counts of the
// first blocks from the terminal while the rest of the stream is still held
// back (a FIFO as input). A count left in the stream's buffer would only
// show at the end.
TEST(StreamOrder, ATerminalSeesTheCountsBeforeTheInputIsComplete) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that died early must fail the test, not end it
  temp_dir dir;
  write_file(dir / "in.wav", mono8(test_tone(20000)));
  ASSERT_EQ(run_program(program_path("zovik402"), {"e", "in", "in"}, dir.path()).status, 0);
  const bytes zk7 = read_file(dir / "in.zk7");
  ASSERT_EQ(mkfifo((dir / "held.zk7").c_str(), 0600), 0);
  int terminal = -1;
  int program_side = -1;
  ASSERT_EQ(openpty(&terminal, &program_side, nullptr, nullptr, nullptr), 0);
  const pid_t pid = start_program(program_path("zovik402"), {"d", "held", "out"}, dir.path(), -1, program_side, -1);
  close(program_side);
  const int feed = open((dir / "held.zk7").c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  const std::size_t half = zk7.size() / 2;  // far more than four blocks
  ASSERT_EQ(write(feed, zk7.data(), half), static_cast<ssize_t>(half));

  std::string seen;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find("768\r") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char chunk[256];
    const ssize_t n = read(terminal, chunk, sizeof chunk);
    if (n <= 0) break;
    seen.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_NE(seen.find("Samples generated:"), std::string::npos) << seen;
  EXPECT_NE(seen.find("256\r"), std::string::npos) << seen;
  EXPECT_NE(seen.find("768\r"), std::string::npos) << seen;

  const ssize_t rest = static_cast<ssize_t>(zk7.size() - half);
  EXPECT_EQ(write(feed, zk7.data() + half, static_cast<std::size_t>(rest)), rest);
  close(feed);
  // Drain the terminal so that the program never blocks on a full one.
  for (pollfd ready{terminal, POLLIN, 0}; poll(&ready, 1, 2000) > 0;) {
    char chunk[256];
    if (read(terminal, chunk, sizeof chunk) <= 0) break;
  }
  EXPECT_EQ(wait_for(pid), 0);
  close(terminal);
}

}  // namespace
}  // namespace zovik::testing
