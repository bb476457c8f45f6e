// The running sample count that the encoder and the decoder show.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zovik {

// Shows a count each time it passes the next threshold, at most once per
// block, and the final count on a line of its own. Counts and thresholds are
// 32-bit quantities that wrap.
class progress_counter {
 public:
  // The step is the least number of the form 273 + 7k not below the window
  // size: 273 for every size from 1 to 256.
  explicit progress_counter(std::uint16_t window)
      : step_(window <= base_step ? base_step : base_step + (window - base_step + 6) / 7 * 7) {}

  // Shows `count` ended by a carriage return when it exceeds the threshold.
  void show(std::uint32_t count) {
    if (count <= threshold_) return;
    std::printf("%lu\r", static_cast<unsigned long>(count));
    threshold_ += step_;
  }
  static void show_final(std::uint32_t count) { std::printf("%lu\n", static_cast<unsigned long>(count)); }

 private:
  static constexpr std::uint32_t base_step = 273;
  std::uint32_t step_;
  std::uint32_t threshold_ = 0;
};

}  // namespace zovik
