// The running sample count the programs show on standard output.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "codec/codec_status.h"

namespace zovik {

// Shows the count each time it passes the next threshold, at most once per
// block, and the final count on a line of its own, under the heading given.
// Counts and thresholds are 32-bit quantities that wrap. On a terminal each
// count is flushed at once, so that it shows while the work goes on; into a
// file or a pipe the stream's buffer gathers them as usual.
class progress_display final : public progress_listener {
 public:
  explicit progress_display(const char* heading) : heading_(heading), live_(isatty(STDOUT_FILENO) == 1) {}

  // The step is the least number of the form 273 + 7k not below the window
  // size: 273 for every size from 1 to 256.
  void started(std::uint16_t window) override {
    step_ = window <= base_step ? base_step : base_step + (window - base_step + 6u) / 7u * 7u;
    std::fputs(heading_, stdout);
  }
  void advanced(std::uint32_t count) override {
    if (count <= threshold_) return;
    put_count(count, '\r');
    if (live_) std::fflush(stdout);
    threshold_ += step_;
  }
  void finished(std::uint32_t count) override { put_count(count, '\n'); }

 private:
  // The count in decimal and `end`, the bytes printf's "%lu" and `end` give,
  // without parsing a format once per block.
  static void put_count(std::uint32_t count, char end) {
    char text[12];
    char* first = text + sizeof text;
    *--first = end;
    do {
      *--first = static_cast<char>('0' + count % 10);
      count /= 10;
    } while (count != 0);
    std::fwrite(first, 1, static_cast<std::size_t>(text + sizeof text - first), stdout);
  }

  static constexpr std::uint32_t base_step = 273;
  const char* heading_;
  bool live_;
  std::uint32_t step_ = base_step;
  std::uint32_t threshold_ = 0;
};

}  // namespace zovik
