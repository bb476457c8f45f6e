#include "cmd/mono_folding.h"

#include <algorithm>
#include <cmath>

namespace zovik::command {

namespace {

// Integer division truncates toward zero: for sums of bytes, which are never
// negative, that is rounding down; for words it is the truncation the
// 16-bit stereo rule asks for.
std::int32_t channel_average(const std::int32_t* frame, unsigned channels) {
  std::int64_t sum = 0;
  for (unsigned c = 0; c < channels; ++c) sum += frame[c];
  return static_cast<std::int32_t>(sum / channels);
}

// The reduction of one average of the kind's levels.
template <level_kind kind>
std::uint8_t reduced(std::int32_t average) {
  return kind == level_kind::bytes ? static_cast<std::uint8_t>(average) : word_to_byte(average);
}

// Mono and stereo, nearly every file, without a division by a variable:
// it would cost as much as the whole encoder.
template <level_kind kind>
void fold(const std::int32_t* levels, std::size_t frames, unsigned channels, std::uint8_t* values) {
  if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) values[i] = reduced<kind>(levels[i]);
  } else if (channels == 2) {
    // Two 16-bit levels sum within 32 bits.
    for (std::size_t i = 0; i < frames; ++i) values[i] = reduced<kind>((levels[2 * i] + levels[2 * i + 1]) / 2);
  } else {
    for (std::size_t i = 0; i < frames; ++i, levels += channels) values[i] = reduced<kind>(channel_average(levels, channels));
  }
}

}  // namespace

void fold_to_bytes(const std::int32_t* levels, std::size_t frames, unsigned channels, level_kind kind,
                   std::uint8_t* values) {
  if (kind == level_kind::bytes)
    fold<level_kind::bytes>(levels, frames, channels, values);
  else
    fold<level_kind::words>(levels, frames, channels, values);
}

void fold_to_levels(const std::int32_t* levels, std::size_t frames, unsigned channels, level_kind kind,
                    float* mono) {
  constexpr std::int32_t byte_midpoint = 128;
  constexpr std::int32_t byte_to_word = 256;
  for (std::size_t i = 0; i < frames; ++i, levels += channels) {
    const std::int32_t average = channel_average(levels, channels);
    mono[i] = static_cast<float>(kind == level_kind::bytes ? (average - byte_midpoint) * byte_to_word : average);
  }
}

std::int32_t level_to_word(double level) {
  if (std::isnan(level)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::floor(level), -32768.0, 32767.0));
}

std::uint8_t level_to_byte(double level) { return word_to_byte(level_to_word(level)); }

}  // namespace zovik::command
