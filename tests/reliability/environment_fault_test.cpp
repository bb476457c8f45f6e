// Faults of the environment rather than of the input: places the program
// may not write or read, a file size limit, closed standard streams, files
// beyond 2 GiB, an output that is the input under another name. Each ends
// with its exact message and status, and nothing the user had is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

std::string ending(const std::string& text, std::size_t size) {
  return text.size() < size ? text : text.substr(text.size() - size);
}

class EnvironmentFault : public ::testing::Test {
 protected:
  std::string program() const { return program_path("zovik402"); }
  run_result run(const std::vector<std::string>& args, const child_conditions& conditions = {}) {
    return run_under(program(), args, dir.path(), conditions);
  }
  // Makes the input files: in.wav and its encoding in.zk7.
  void make_inputs(const bytes& samples) {
    write_file(dir / "in.wav", mono8(samples));
    ASSERT_EQ(run_program(program(), {"e", "in", "in"}, dir.path()).status, 0);
    wave = read_file(dir / "in.wav");
    zk7 = read_file(dir / "in.zk7");
  }
  void expect_inputs_kept() {
    EXPECT_EQ(read_file(dir / "in.wav"), wave);
    EXPECT_EQ(read_file(dir / "in.zk7"), zk7);
  }
  temp_dir dir;
  bytes wave;
  bytes zk7;
};

// ---- Permissions -----------------------------------------------------------

class Permissions : public EnvironmentFault {
 protected:
  void SetUp() override {
    const std::string reason = why_no_unprivileged_run(program());
    if (!reason.empty()) GTEST_SKIP() << "needs a run without privileges: " << reason;
    make_inputs(test_tone(2000));
    // Open to the unprivileged user that runs the program when the tests
    // run as root.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    write_file(dir / "keep.zk7", kept_file);
    write_file(dir / "keep.wav", kept_file);
    write_file(dir / "secret.wav", wave);
    for (const char* name : {"keep.zk7", "keep.wav"}) fs::permissions(dir / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir / "secret.wav", fs::perms::none);
  }
  void TearDown() override {
    // Lets the temporary directory be removed whoever runs the tests.
    std::error_code ignored;
    fs::permissions(dir / "locked", fs::perms::owner_all, ignored);
  }
  run_result run_unprivileged(const std::vector<std::string>& args) {
    child_conditions conditions;
    conditions.as_nobody = true;
    return run(args, conditions);
  }
  const bytes kept_file = bytes(300, 0x5a);
};

TEST_F(Permissions, OutputsThatCannotBeWrittenAreRefusedAndLeftAlone) {
  struct refused_output {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<refused_output> cases = {
      {{"e", "in", "locked/out"}, "Error opening output file: locked/out.zk7\n"},
      {{"d", "in", "locked/out"}, "Error opening output file: locked/out.wav\n"},
      {{"e", "in", "keep"}, "Error opening output file: keep.zk7\n"},
      {{"d", "in", "keep"}, "Error opening output file: keep.wav\n"},
  };
  for (const refused_output& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    const run_result result = run_unprivileged(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
    EXPECT_EQ(read_file(dir / "keep.zk7"), kept_file);
    EXPECT_EQ(read_file(dir / "keep.wav"), kept_file);
    expect_inputs_kept();
  }
}

TEST_F(Permissions, AnInputThatCannotBeReadCreatesNoOutput) {
  const run_result result = run_unprivileged({"e", "secret", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error opening input file: secret.wav\n");
  EXPECT_FALSE(fs::exists(dir / "out.zk7"));
}

// ---- A full device ---------------------------------------------------------

// Writing to a full device is reported once the writes fail (see the codec's
// command-line tests). An input refused before anything is written must
// give the codec's message alone: nothing was written, so nothing failed.
TEST_F(EnvironmentFault, ARefusedInputWritesNothingToAFullDevice) {
  write_file(dir / "bad.wav", bytes(100, 'x'));
  write_file(dir / "bad.zk7", bytes(100, 'x'));
  fs::create_symlink("/dev/full", dir / "full.zk7");
  fs::create_symlink("/dev/full", dir / "full.wav");
  struct refused_input {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<refused_input> cases = {
      {{"e", "bad", "full"}, "Bad .wav header => exiting.\n"},
      {{"d", "bad", "full"}, "The input file format is invalid (not .zk7)\n"},
  };
  for (const refused_input& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const run_result result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(read_file(dir / "bad.wav"), bytes(100, 'x'));
    EXPECT_EQ(read_file(dir / "bad.zk7"), bytes(100, 'x'));
  }
}

// ---- A file size limit -----------------------------------------------------

// Beyond the limit a write fails. The program must not be killed by the
// signal that such a write raises by default, but report the failure like
// any other write error, and leave no output at all: a file cut at the
// limit would look complete. (The limit applies to the captured standard
// output too, which stays far below it.)
TEST_F(EnvironmentFault, AFileSizeLimitIsAReportedWriteError) {
  make_inputs(test_noise(8000));
  constexpr rlim_t limit = 4096;
  ASSERT_GT(zk7.size(), limit);
  ASSERT_GT(wave.size(), limit);
  ASSERT_GT(44 + test_noise(8000).size(), limit);  // the decoded file
  for (const std::vector<std::string>& args : {std::vector<std::string>{"e", "in", "cut"}, {"d", "in", "cut"}}) {
    SCOPED_TRACE(args[0]);
    child_conditions conditions;
    conditions.file_size_limit = limit;
    const run_result result = run(args, conditions);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error writing output file.\n");
    EXPECT_EQ(ending(result.out, 6), "Done!\n");
    // Nothing of the cut output is left, not even the temporary file.
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"in.wav", "in.zk7"}));
    expect_inputs_kept();
  }
}

// ---- Closed standard streams -----------------------------------------------

// With standard input and output closed, the files opened next would get
// their descriptors, and the progress text (several times the size of the
// standard output buffer here) would be written into the output file. With
// standard error closed as well, so would a failure message.
TEST_F(EnvironmentFault, ClosedStandardStreamsDoNotReachTheOutput) {
  make_inputs(test_tone(400000));
  ASSERT_EQ(run_program(program(), {"d", "in", "expected"}, dir.path()).status, 0);
  const bytes expected_wave = read_file(dir / "expected.wav");
  write_file(dir / "bad.wav", bytes(100, 'x'));
  struct closed_run {
    std::vector<int> closed;
    std::vector<std::string> args;
    std::string output;
    bytes expected;
  };
  const std::vector<closed_run> cases = {
      {{0, 1}, {"e", "in", "out"}, "out.zk7", zk7},
      {{0, 1}, {"d", "in", "out"}, "out.wav", expected_wave},
      {{0, 1, 2}, {"e", "in", "all"}, "all.zk7", zk7},
      {{0, 2}, {"e", "bad", "refused"}, "refused.zk7", {}},
  };
  for (const closed_run& c : cases) {
    SCOPED_TRACE(c.output);
    child_conditions conditions;
    conditions.closed = c.closed;
    const run_result result = run(c.args, conditions);
    EXPECT_EQ(result.status, c.expected.empty() ? 1 : 0);
    if (c.expected.empty())
      EXPECT_FALSE(fs::exists(dir / c.output));
    else
      EXPECT_EQ(read_file(dir / c.output), c.expected);
    expect_inputs_kept();
  }
}

// ---- Files beyond 2 GiB ----------------------------------------------------

// A 3 GiB file (sparse, so it takes no room) of zeros: the program must open
// it, in the 32-bit build too, and refuse what it reads.
TEST_F(EnvironmentFault, InputsBeyondTwoGibibytesAreOpened) {
  constexpr std::uintmax_t size = std::uintmax_t{3} << 30;
  struct large_input {
    std::string name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<large_input> cases = {
      {"big.wav", {"e", "big", "out"}, "Bad .wav header => exiting.\n"},
      {"big.zk7", {"d", "big", "out"}, "The input file format is invalid (not .zk7)\n"},
  };
  for (const large_input& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / c.name, {});
    std::error_code error;
    fs::resize_file(dir / c.name, size, error);
    if (error) GTEST_SKIP() << "cannot make a sparse file of 3 GiB here: " << error.message();
    const run_result result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(fs::file_size(dir / c.name), size);
  }
}

// The data chunk behind a fmt chunk that claims 2 GiB lies beyond 2 GiB: a
// seek through a 32-bit long cannot reach it. Every build must find it and
// encode what it holds exactly as it encodes the same samples in a small file.
TEST_F(EnvironmentFault, ADataChunkBeyondTwoGibibytesIsRead) {
  constexpr std::uint32_t fmt_length = 0x80000000u;
  const bytes samples = {128, 200, 50, 128, 7};
  const bytes small = mono8(samples);  // 44-byte header, data chunk at 36
  bytes head(small.begin(), small.begin() + 36);
  for (int i = 0; i < 4; ++i) head[16 + i] = static_cast<std::uint8_t>(fmt_length >> (8 * i));
  write_file(dir / "far.wav", head);
  std::error_code error;
  fs::resize_file(dir / "far.wav", 20 + std::uintmax_t{fmt_length}, error);
  if (error) GTEST_SKIP() << "cannot make a sparse file beyond 2 GiB here: " << error.message();
  {
    std::FILE* tail = std::fopen((dir / "far.wav").c_str(), "ab");
    ASSERT_NE(tail, nullptr);
    std::fwrite(small.data() + 36, 1, small.size() - 36, tail);
    ASSERT_EQ(std::fclose(tail), 0);
  }
  write_file(dir / "near.wav", small);
  ASSERT_EQ(run({"e", "near", "near"}).status, 0);
  const run_result result = run({"e", "far", "far"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(dir / "far.zk7"), read_file(dir / "near.zk7"));
}

// ---- The input under another name ------------------------------------------

TEST_F(EnvironmentFault, AnOutputHardLinkedToTheInputIsRefused) {
  make_inputs(test_tone(1000));
  fs::create_hard_link(dir / "in.wav", dir / "twin.zk7");
  fs::create_hard_link(dir / "in.zk7", dir / "twin.wav");
  const std::vector<std::vector<std::string>> cases = {{"e", "in", "twin"}, {"d", "in", "twin"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0]);
    const run_result result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: input and output are the same file: " + std::string(args[0] == "e" ? "in.wav" : "in.zk7") + "\n");
    expect_inputs_kept();
  }
}

}  // namespace
}  // namespace zovik::testing
