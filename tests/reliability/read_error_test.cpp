// Input that cannot be read to its end: a read that fails, rather than
// finding the end of the file, must end the codec's loop and be reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

// A source that delivers the first `good` bytes of `content` and then
// fails every read, counting the reads made after the first failure: a
// reader that ignores failures would go on asking.
class failing_source final : public byte_source {
 public:
  failing_source(const bytes& content, std::size_t good) : content_(content), good_(std::min(good, content.size())) {}

  std::size_t read(std::uint8_t* into, std::size_t size) override {
    if (position_ < good_) {
      const std::size_t n = std::min(size, good_ - position_);
      std::memcpy(into, content_.data() + position_, n);
      position_ += n;
      return n;
    }
    ++failed_reads_;
    return 0;
  }
  bool failed() const override { return failed_reads_ > 0; }
  // Positions anywhere in `content`, as the WAVE reader's seek needs.
  bool seek(std::uint64_t position) override {
    if (position > content_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  bool tell(std::uint64_t& position) const override {
    position = position_;
    return true;
  }

  std::size_t failed_reads() const { return failed_reads_; }

 private:
  bytes content_;
  std::size_t good_;
  std::size_t position_ = 0;
  std::size_t failed_reads_ = 0;
};

// Reads after a failure that a reader may make before it notices.
constexpr std::size_t few_reads = 4;

// Runs `stage` on the failing source; what it wrote and whether it succeeded.
struct stage_run {
  bool succeeded;
  bytes output;
};

template <typename Stage>
stage_run run_on(failing_source& input, Stage stage) {
  memory_sink out;
  no_progress progress;
  const bool succeeded = stage(input, out, progress) == codec_status::ok;
  return {succeeded, out.bytes()};
}

// A decoder that tests only for the end of the file never sees it when the
// reads fail instead, and decodes the same last byte over and over.
TEST(ReadError, EndsTheDecoderLoopAtOnce) {
  const bytes samples = test_tone(3000);
  const bytes zk7 = run_encode(mono8(samples), 64).output;
  failing_source input(zk7, zk7.size() / 2);
  const stage_run run = run_on(input, [](byte_source& in, byte_sink& out, progress_listener& progress) {
    return decode(in, out, progress).status;
  });
  EXPECT_GE(input.failed_reads(), 1u);
  EXPECT_LE(input.failed_reads(), few_reads);
  EXPECT_TRUE(run.succeeded) << "the codec ends its run; the program reports the failed read";
  // The header's count is still delivered, silence after what was read.
  EXPECT_EQ(wave_samples(run.output).size(), samples.size());
  EXPECT_EQ(wave_samples(run.output).back(), 128);
}

TEST(ReadError, EndsTheEncoderLoopAtOnce) {
  const bytes wave = mono8(test_tone(3000));
  failing_source input(wave, wave.size() / 2);
  const stage_run run = run_on(input, [](byte_source& in, byte_sink& out, progress_listener& progress) {
    return encode(in, out, 64, progress).status;
  });
  EXPECT_GE(input.failed_reads(), 1u);
  EXPECT_LE(input.failed_reads(), few_reads);
  EXPECT_TRUE(run.succeeded) << "the codec ends its run; the program reports the failed read";
}

// The front end reports a failed read of the input after the codec's own
// message, with status 1. /proc/self/mem fails every read at offset 0.
TEST(ReadError, IsReportedByTheProgram) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem to fail the reads";
  temp_dir dir;
  fs::create_symlink("/proc/self/mem", dir / "mem.zk7");
  fs::create_symlink("/proc/self/mem", dir / "mem.wav");
  struct unreadable {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<unreadable> cases = {
      {{"d", "mem", "out"}, "Error reading .zk7 header.\nError reading input file.\n"},
      {{"e", "mem", "out"}, "Bad .wav header => exiting.\nError reading input file.\n"},
  };
  for (const unreadable& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const run_result result = run_program(program_path("zovik402"), c.args, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
  }
}

}  // namespace
}  // namespace zovik::testing
