// The output of a run appears only when the run succeeds: refusals and
// concurrent runs never leave a partial file or destroy what was there,
// and the stream header declares the samples that were really read.
// (Links, permissions and signals, shared with the zovik command, are
// tested for both in tests/files.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

// Every file of a folder with its content.
std::map<std::string, bytes> snapshot(const fs::path& folder) {
  std::map<std::string, bytes> files;
  for (const std::string& name : files_in(folder))
    if (fs::is_regular_file(folder / name)) files[name] = read_file(folder / name);
  return files;
}

class SafeOutput : public ::testing::Test {
 protected:
  run_result run(const std::vector<std::string>& args, const child_conditions& conditions = {}) {
    return run_under(program_path("zovik402"), args, dir.path(), conditions);
  }
  temp_dir dir;
  const bytes wave = mono8(test_tone(3000));
};

// Each refusal leaves every file of the folder as it was, the existing
// output included, and adds none: also the temporary file is gone.
TEST_F(SafeOutput, RefusedRunsLeaveEveryFileAsItWas) {
  write_file(dir / "orig.wav", wave);
  ASSERT_EQ(run({"e", "orig", "orig"}).status, 0);
  write_file(dir / "bad.wav", bytes{'R', 'I', 'F', 'F'});
  write_file(dir / "wide.zk7", zk7_header(8000, 10, 300));
  write_file(dir / "out.zk7", bytes(70, 0x11));
  write_file(dir / "out.wav", bytes(90, 0x22));
  const std::map<std::string, bytes> before = snapshot(dir.path());
  struct refusal {
    std::vector<std::string> args;
    const char* err;
  };
  const refusal cases[] = {
      // The names swapped: the only compressed copy must survive.
      {{"d", "orig.wav", "orig.zk7"}, "The input file format is invalid (not .zk7)\n"},
      {{"e", "bad", "out"}, "Bad .wav header => exiting.\n"},
      {{"d", "bad.wav", "out"}, "Error reading .zk7 header.\n"},
      {{"d", "wide", "out"}, ""},
      {{"e", "missing", "out"}, "Error opening input file: missing.wav\n"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.args[1] + " -> " + c.args[2]);
    const run_result result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Two runs writing one output at the same time, fed in turns: the output is
// the whole of one of them, never a mix.
TEST_F(SafeOutput, TwoRunsToOneOutputLeaveOneWholeFile) {
  std::signal(SIGPIPE, SIG_IGN);
  write_file(dir / "a.wav", wave);
  write_file(dir / "b.wav", mono8(test_noise(3000)));
  for (const char* name : {"a", "b"}) {
    ASSERT_EQ(run({"e", name, name}).status, 0);
    ASSERT_EQ(run({"d", name, std::string(name) + "-decoded"}).status, 0);
  }
  const bytes a = read_file(dir / "a.zk7");
  const bytes b = read_file(dir / "b.zk7");
  ASSERT_EQ(mkfifo((dir / "fa.zk7").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "fb.zk7").c_str(), 0600), 0);
  const pid_t first = start_program(program_path("zovik402"), {"d", "fa", "out"}, dir.path(), -1, -1, -1);
  const int feed_a = open((dir / "fa.zk7").c_str(), O_WRONLY);
  const pid_t second = start_program(program_path("zovik402"), {"d", "fb", "out"}, dir.path(), -1, -1, -1);
  const int feed_b = open((dir / "fb.zk7").c_str(), O_WRONLY);
  ASSERT_GE(feed_a, 0);
  ASSERT_GE(feed_b, 0);
  constexpr std::size_t piece = 64;
  for (std::size_t at = 0; at < std::max(a.size(), b.size()); at += piece) {
    if (at < a.size()) {
      ASSERT_TRUE(write_all(feed_a, bytes(a.begin() + at, a.begin() + std::min(at + piece, a.size()))));
    }
    if (at < b.size()) {
      ASSERT_TRUE(write_all(feed_b, bytes(b.begin() + at, b.begin() + std::min(at + piece, b.size()))));
    }
  }
  close(feed_a);
  close(feed_b);
  EXPECT_EQ(wait_for(first), 0);
  EXPECT_EQ(wait_for(second), 0);
  const bytes out = read_file(dir / "out.wav");
  EXPECT_TRUE(out == read_file(dir / "a-decoded.wav") || out == read_file(dir / "b-decoded.wav"));
  EXPECT_EQ(files_in(dir.path()).size(), 9u);  // no temporary file left
}

// A WAVE file written to a pipe by a streaming writer carries a data length
// of 0xFFFFFFFF. The stream must declare the frames that were there, and so
// be exactly the stream of the same samples with an honest header; a FIFO
// output cannot be rewritten and keeps the declared count.
TEST_F(SafeOutput, AStreamDeclaresTheFramesItsInputReallyHeld) {
  bytes streamed = wave;
  for (int i = 0; i < 4; ++i) streamed[40 + i] = 0xff;
  write_file(dir / "honest.wav", wave);
  write_file(dir / "streamed.wav", streamed);
  ASSERT_EQ(run({"e", "honest", "honest"}).status, 0);
  ASSERT_EQ(run({"e", "streamed", "streamed"}).status, 0);
  EXPECT_EQ(read_file(dir / "streamed.zk7"), read_file(dir / "honest.zk7"));

  ASSERT_EQ(mkfifo((dir / "piped.zk7").c_str(), 0600), 0);
  bytes piped;
  std::thread reader([&] {
    std::FILE* fifo = std::fopen((dir / "piped.zk7").c_str(), "rb");
    if (fifo == nullptr) return;
    piped = stream_content(fifo);
    std::fclose(fifo);
  });
  const run_result result = run({"e", "streamed", "piped"});
  reader.join();
  EXPECT_EQ(result.status, 0);
  bytes expected = read_file(dir / "honest.zk7");
  for (int i = 0; i < 4; ++i) expected[10 + i] = 0xff;  // 0xFFFFFFFF one-byte frames
  EXPECT_EQ(piped, expected);
}

}  // namespace
}  // namespace zovik::testing
