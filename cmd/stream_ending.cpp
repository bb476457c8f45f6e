#include "cmd/stream_ending.h"

#include <cstdio>

namespace zovik::command {

namespace {

// Seconds to the millisecond, without trailing zeros: "0.5", "12", "0.125".
std::string seconds_text(std::uint64_t samples, std::uint32_t rate) {
  // %.3f gives at least "0.000", so the loop stops at the point.
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(samples) / rate);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

}  // namespace

std::uint64_t declared_blocks(const zovik_info& info) {
  if (info.window_size == 0) return 0;
  return (std::uint64_t{info.samples} + info.window_size - 1) / info.window_size;
}

std::string blocks_held_text(std::uint64_t held, const zovik_info& info) {
  return std::to_string(held) + " of " + std::to_string(declared_blocks(info)) + " blocks";
}

std::string silence_added_text(std::uint64_t decoded, const zovik_info& info) {
  const std::uint64_t added = info.samples > decoded ? info.samples - decoded : 0;
  const std::string seconds = info.sample_rate == 0 ? "0" : seconds_text(added, info.sample_rate);
  // Below a millisecond, or without a rate, seconds would say nothing.
  if (seconds == "0" && added > 0)
    return std::to_string(added) + (added == 1 ? " sample" : " samples") + " of silence added";
  return seconds + " s of silence added";
}

}  // namespace zovik::command
