// Helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zovik::fuzz {

// Where a fuzz target reports a broken expectation: the standard error
// stream as it was before quiet_standard_streams() ran.
inline std::FILE* report_stream = stderr;

// Sends everything the program prints to /dev/null, which keeps the runs
// fast. Standard output is reopened on /dev/null. Standard error cannot be
// closed in the same way: libFuzzer keeps printing its statistics through
// the FILE object it took at start-up, and the sanitizers write their
// reports straight to descriptor 2. So only the `stderr` variable that the
// program prints through is pointed at /dev/null (glibc lets it be assigned).
inline void quiet_standard_streams() {
  report_stream = stderr;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  std::FILE* null_stream = std::fopen("/dev/null", "w");
  if (null_stream == nullptr) std::abort();
  stderr = null_stream;
}

// Stops the run as a finding when `holds` is false.
inline void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(report_stream, "broken expectation: %s\n", what);
  std::fflush(report_stream);
  std::abort();
}

// A read-only stream over `size` bytes at `data` (which must stay alive).
inline std::FILE* input_over(const std::uint8_t* data, std::size_t size) {
  // fmemopen never writes through a stream opened for reading.
  static std::uint8_t no_byte = 0;
  void* buffer = size == 0 ? &no_byte : const_cast<std::uint8_t*>(data);
  std::FILE* stream = fmemopen(buffer, size, "rb");
  expect(stream != nullptr, "fmemopen of the input");
  return stream;
}

// A growing in-memory output stream; `take` closes it and hands over what
// was written.
class memory_output {
 public:
  memory_output() : stream_(open_memstream(&buffer_, &size_)) { expect(stream_ != nullptr, "open_memstream"); }
  ~memory_output() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  memory_output(const memory_output&) = delete;
  memory_output& operator=(const memory_output&) = delete;

  std::FILE* stream() { return stream_; }
  std::vector<std::uint8_t> take() {
    std::fclose(stream_);
    stream_ = nullptr;
    return std::vector<std::uint8_t>(buffer_, buffer_ + size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

}  // namespace zovik::fuzz
