// Showing what a .zk7 header declares and checking that the stream holds
// every block it declares.
#include <sys/mman.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "cmd/conversion_error.h"
#include "cmd/input_stream.h"
#include "cmd/jobs.h"
#include "cmd/shown_name.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

// A whole stream in memory: a regular file is mapped, so memory is not
// spent on it; a pipe is read in.
class whole_stream {
 public:
  explicit whole_stream(const std::string& name) : input_(name) {
    if (input_.is_regular() && *input_.size() > 0) {
      size_ = static_cast<std::size_t>(*input_.size());
      void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, input_.descriptor(), 0);
      if (mapped == MAP_FAILED) fail_with_errno("cannot read", errno);
      mapped_ = static_cast<const unsigned char*>(mapped);
      return;
    }
    std::vector<unsigned char> chunk(1 << 16);
    for (std::size_t got; (got = input_.read(chunk.data(), chunk.size())) > 0;)
      read_.insert(read_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    size_ = read_.size();
  }
  ~whole_stream() {
    if (mapped_ != nullptr) munmap(const_cast<unsigned char*>(mapped_), size_);
  }
  whole_stream(const whole_stream&) = delete;
  whole_stream& operator=(const whole_stream&) = delete;

  const unsigned char* data() const { return mapped_ != nullptr ? mapped_ : read_.data(); }
  std::size_t size() const { return size_; }

 private:
  input_stream input_;
  const unsigned char* mapped_ = nullptr;
  std::vector<unsigned char> read_;
  std::size_t size_ = 0;
};

std::uint64_t declared_blocks(const zovik_info& info) {
  return (std::uint64_t{info.samples} + info.window_size - 1) / info.window_size;
}

struct stream_report {
  zovik_info info{};
  bool complete = false;
  std::uint64_t blocks = 0;
  std::size_t size = 0;
};

stream_report examine(const std::string& input) {
  whole_stream stream(input);
  stream_report found;
  found.size = stream.size();
  if (const int status = zovik_read_info(stream.data(), stream.size(), &found.info); status != ZOVIK_OK)
    throw conversion_error(header_problem(status));
  const int checked = zovik_check(stream.data(), stream.size(), &found.blocks);
  if (checked < 0) throw conversion_error(zovik_strerror(checked));
  found.complete = checked == ZOVIK_OK;
  return found;
}

std::string duration_text(const zovik_info& info) {
  if (info.sample_rate == 0) return "unknown (rate 0)";
  const double seconds = static_cast<double>(info.samples) / info.sample_rate;
  char text[64];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string bit_rate_text(const stream_report& found) {
  if (found.info.sample_rate == 0 || found.info.samples == 0) return "-";
  const double seconds = static_cast<double>(found.info.samples) / found.info.sample_rate;
  const double bits = 8.0 * static_cast<double>(found.size - ZOVIK_HEADER_SIZE);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f kbit/s", bits / seconds / 1000.0);
  return text;
}

}  // namespace

bool show_info(const std::string& input, reporter& report) noexcept {
  return job_outcome::succeeded == run_reported(input, report, [&] {
    const stream_report found = examine(input);
    const std::uint64_t expected = declared_blocks(found.info);
    std::printf("%s:\n", shown_name(display_name(input), stdout).c_str());
    std::printf("  sample rate: %u Hz\n", found.info.sample_rate);
    std::printf("  samples:     %" PRIu32 "\n", found.info.samples);
    std::printf("  duration:    %s\n", duration_text(found.info).c_str());
    std::printf("  window size: %u\n", found.info.window_size);
    std::printf("  bit rate:    %s\n", bit_rate_text(found).c_str());
    if (found.complete)
      std::printf("  complete:    yes (%" PRIu64 " blocks)\n", expected);
    else
      std::printf("  complete:    no (%" PRIu64 " of %" PRIu64 " blocks)\n", found.blocks, expected);
    std::fflush(stdout);
  });
}

bool test_file(const std::string& input, const settings& how, reporter& report) noexcept {
  return job_outcome::succeeded == run_reported(input, report, [&] {
    const stream_report found = examine(input);
    if (!found.complete)
      throw conversion_error("the stream ends early: " + std::to_string(found.blocks) + " of " +
                             std::to_string(declared_blocks(found.info)) + " blocks");
    if (!how.quiet) {
      std::printf("%s: ok\n", shown_name(display_name(input), stdout).c_str());
      std::fflush(stdout);
    }
  });
}

}  // namespace zovik::command
