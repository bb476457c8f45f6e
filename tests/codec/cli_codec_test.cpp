// Both programs doing their job end to end: the files they write, their
// exit statuses and what they print when the codec or the disk fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec_harness.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

// Shorter text comes back whole, since text.size() - size would wrap around and make substr throw.
std::string ending(const std::string& text, std::size_t size) {
  return text.size() < size ? text : text.substr(text.size() - size);
}

// GoogleTest builds a new fixture for each test, so each has a `dir` of its own. The programs are
// given bare names such as `in`, and the tests look for the results under `dir`.
class CodecCli : public ::testing::Test {
 protected:
  run_result run(const std::string& program, const std::vector<std::string>& args) {
    return run_program(program_path(program), args, dir.path());
  }
  temp_dir dir;
};

TEST_F(CodecCli, BothDeliverablesWriteTheSameFiles) {
  write_file(dir / "in.wav", mono8(test_tone(5000)));
  for (const std::string window : {"-ws256", "-ws100"}) {
    ASSERT_EQ(run("zovik401", {"e", window, "in", "a"}).status, 0);
    ASSERT_EQ(run("zovik402", {"e", window, "in", "b"}).status, 0);
    EXPECT_EQ(read_file(dir / "a.zk7"), read_file(dir / "b.zk7")) << window;
    ASSERT_EQ(run("zovik401", {"d", "a", "a"}).status, 0);
    ASSERT_EQ(run("zovik402", {"d", "b", "b"}).status, 0);
    EXPECT_EQ(read_file(dir / "a.wav"), read_file(dir / "b.wav")) << window;
    // 5000 samples are 19 windows of 256 and 136 more, so the last block is only partly filled.
    // The decoded file must still hold 5000 samples and not the 5120 of 20 whole blocks.
    EXPECT_EQ(wave_samples(read_file(dir / "a.wav")).size(), 5000u);
  }
}

TEST_F(CodecCli, EncodingPrintsItsProgressBetweenTheAnnouncementAndDone) {
  write_file(dir / "in.wav", mono8(bytes(1000, 128)));
  const run_result result = run("zovik402", {"e", "in", "out"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Progress counts whole blocks: 1000 samples take four windows of 256, so the last count is
  // 1024. The expected text is 107 characters long and both sides are cut to their last 100, which
  // leaves out anything printed earlier.
  EXPECT_EQ(ending(result.out, 100), ending("Assuming DCT window size =  256\nCompressing .wav to .zk7...\n" +
                                                progress_text("Samples processed:\n", {256, 512, 768, 1024}, 1024) +
                                                "Done!\n",
                                            100));
}

TEST_F(CodecCli, WriteErrorsAreReportedOnceAfterDone) {
  write_file(dir / "in.wav", mono8(test_tone(3000)));
  ASSERT_EQ(run("zovik402", {"e", "in", "clip"}).status, 0);
  // Links with the right extensions, since /dev/full itself would be given one.
  fs::create_symlink("/dev/full", dir / "full.zk7");
  fs::create_symlink("/dev/full", dir / "full.wav");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"e", "in", "full.zk7"}, std::vector<std::string>{"d", "clip", "full.wav"}}) {
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the error is met
    // while writing and not on opening.
    const run_result result = run("zovik402", args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_EQ(result.err, "Error writing output file.\n") << args[0];
    EXPECT_EQ(ending(result.out, 6), "Done!\n");
  }
}

TEST_F(CodecCli, CodecFailuresEndWithStatusOne) {
  // The tag is right but the file stops after six bytes, so the header cannot be read whole.
  write_file(dir / "bad.wav", bytes{'R', 'I', 'F', 'F', 0, 0});
  write_file(dir / "out.zk7", bytes(50, 1));
  const run_result refused_wave = run("zovik402", {"e", "bad", "out"});
  EXPECT_EQ(refused_wave.status, 1);
  EXPECT_EQ(refused_wave.err, "Bad .wav header => exiting.\n");
  EXPECT_EQ(ending(refused_wave.out, 6), "Done!\n");
  EXPECT_EQ(read_file(dir / "out.zk7"), bytes(50, 1));  // left as it was

  // Only a header, with no blocks after it: the window size alone must be enough for the refusal.
  write_file(dir / "wide.zk7", zk7_header(8000, 10, 300));
  const run_result refused_stream = run("zovik402", {"d", "wide", "out"});
  EXPECT_EQ(refused_stream.status, 1);
  EXPECT_NE(refused_stream.out.find("DCT window size = 300 greater than 256\n - format not supported.\nDone!\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out.wav"));  // no output appears
}

TEST_F(CodecCli, StreamThatEndsEarlyIsNotAFailure) {
  write_file(dir / "in.wav", mono8(test_tone(3000)));
  ASSERT_EQ(run("zovik402", {"e", "in", "clip"}).status, 0);
  bytes encoded = read_file(dir / "clip.zk7");
  encoded.resize(encoded.size() / 2);
  write_file(dir / "cut.zk7", encoded);
  const run_result result = run("zovik402", {"d", "cut", "out"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The sample count stands in the header at the front, which outlasts the cut, so the output
  // keeps its full length though half the stream is gone.
  EXPECT_EQ(wave_samples(read_file(dir / "out.wav")).size(), 3000u);
}

}  // namespace
}  // namespace zovik::testing
