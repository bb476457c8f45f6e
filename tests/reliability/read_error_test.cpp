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

// A stream that delivers the first `good` bytes of `content` and then
// fails every read. To stop a reader that ignores the failures, it reports
// the end of the file after `failures_before_end` failed reads.
class failing_stream {
 public:
  failing_stream(const bytes& content, std::size_t good) : content_(content), good_(std::min(good, content.size())) {
    const cookie_io_functions_t functions{&failing_stream::read, nullptr, &failing_stream::seek, nullptr};
    stream_ = fopencookie(this, "rb", functions);
    if (stream_ == nullptr) throw std::runtime_error("fopencookie failed");
  }
  ~failing_stream() { std::fclose(stream_); }
  failing_stream(const failing_stream&) = delete;
  failing_stream& operator=(const failing_stream&) = delete;

  std::FILE* stream() const { return stream_; }
  std::size_t failed_reads() const { return failed_; }
  static constexpr std::size_t failures_before_end = 100000;

 private:
  static ssize_t read(void* cookie, char* into, std::size_t size) {
    auto& self = *static_cast<failing_stream*>(cookie);
    if (self.position_ >= self.content_.size()) return 0;
    if (self.position_ < self.good_) {
      const std::size_t n = std::min(size, self.good_ - self.position_);
      std::memcpy(into, self.content_.data() + self.position_, n);
      self.position_ += n;
      return static_cast<ssize_t>(n);
    }
    if (self.failed_ == failures_before_end) return 0;
    ++self.failed_;
    errno = EIO;
    return -1;
  }

  // Positions anywhere in `content`, as the WAVE reader's seek needs.
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto& self = *static_cast<failing_stream*>(cookie);
    const off64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(self.position_)
                                              : static_cast<off64_t>(self.content_.size());
    if (base + *offset < 0) return -1;
    self.position_ = static_cast<std::size_t>(base + *offset);
    *offset = base + *offset;
    return 0;
  }

  bytes content_;
  std::size_t good_;
  std::size_t position_ = 0;
  std::size_t failed_ = 0;
  std::FILE* stream_ = nullptr;
};

// Runs `stage` on the failing stream; what it wrote and whether it returned.
struct stage_run {
  bool succeeded;
  bytes output;
  bool input_error;
};

template <typename Stage>
stage_run run_on(const failing_stream& input, Stage stage) {
  std::FILE* out = std::tmpfile();
  no_progress progress;
  const bool succeeded = stage(input.stream(), out, progress) == codec_status::ok;
  stage_run run{succeeded, stream_content(out), std::ferror(input.stream()) != 0};
  std::fclose(out);
  return run;
}

// A decoder that tests only for the end of the file never sees it when the
// reads fail instead, and decodes the same last byte over and over.
TEST(ReadError, EndsTheDecoderLoopAtOnce) {
  const bytes samples = test_tone(3000);
  const bytes zk7 = run_encode(mono8(samples), 64).output;
  const failing_stream input(zk7, zk7.size() / 2);
  const stage_run run = run_on(input, [](std::FILE* in, std::FILE* out, progress_listener& progress) {
    return decode(in, out, progress).status;
  });
  EXPECT_LT(input.failed_reads(), failing_stream::failures_before_end);
  EXPECT_TRUE(run.input_error);
  // The header's count is still delivered, silence after what was read.
  EXPECT_EQ(wave_samples(run.output).size(), samples.size());
  EXPECT_EQ(wave_samples(run.output).back(), 128);
}

TEST(ReadError, EndsTheEncoderLoopAtOnce) {
  const bytes wave = mono8(test_tone(3000));
  const failing_stream input(wave, wave.size() / 2);
  const stage_run run = run_on(input, [](std::FILE* in, std::FILE* out, progress_listener& progress) {
    return encode(in, out, 64, progress).status;
  });
  EXPECT_LT(input.failed_reads(), failing_stream::failures_before_end);
  EXPECT_TRUE(run.input_error);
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
