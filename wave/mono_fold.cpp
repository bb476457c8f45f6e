#include "wave/mono_fold.h"

#include <algorithm>
#include <cmath>

#include "common/arith.h"

namespace zovik {

namespace {

constexpr double word_scale = 32768.0;

// The level of one sample of each form, and whether it is a byte or a word.
struct byte_levels {
  static constexpr bool bytes = true;
  static std::int32_t at(const void* frames, std::size_t i) { return static_cast<const std::uint8_t*>(frames)[i]; }
};
struct word_levels {
  static constexpr bool bytes = false;
  static std::int32_t at(const void* frames, std::size_t i) { return static_cast<const std::int16_t*>(frames)[i]; }
};
// The top 16 bits, as the reduction of 24- and 32-bit files takes them.
struct wide_levels {
  static constexpr bool bytes = false;
  static std::int32_t at(const void* frames, std::size_t i) { return asr(static_cast<const std::int32_t*>(frames)[i], 16); }
};
struct float_levels {
  static constexpr bool bytes = false;
  static std::int32_t at(const void* frames, std::size_t i) {
    return level_to_word(double{static_cast<const float*>(frames)[i]} * word_scale);
  }
};
struct double_levels {
  static constexpr bool bytes = false;
  static std::int32_t at(const void* frames, std::size_t i) {
    return level_to_word(static_cast<const double*>(frames)[i] * word_scale);
  }
};

// Integer division truncates toward zero, as the rule asks for words; the
// sum of 65535 channels of 16-bit levels stays far inside 64 bits.
template <typename Levels>
std::int32_t frame_average(const void* frames, std::size_t first, unsigned channels) {
  std::int64_t sum = 0;
  for (unsigned c = 0; c < channels; ++c) sum += Levels::at(frames, first + c);
  return static_cast<std::int32_t>(sum / channels);
}

template <typename Levels>
std::uint8_t reduced(std::int32_t average) {
  return Levels::bytes ? static_cast<std::uint8_t>(average) : word_to_byte(average);
}

// Mono and stereo, nearly every input, without a division by a variable:
// it would cost as much as the whole encoder.
template <typename Levels>
void fold(const void* frames, std::size_t count, unsigned channels, std::uint8_t* samples) {
  if (channels == 1) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = reduced<Levels>(Levels::at(frames, i));
  } else if (channels == 2) {
    // Two 16-bit levels sum within 32 bits.
    for (std::size_t i = 0; i < count; ++i)
      samples[i] = reduced<Levels>((Levels::at(frames, 2 * i) + Levels::at(frames, 2 * i + 1)) / 2);
  } else {
    for (std::size_t i = 0; i < count; ++i)
      samples[i] = reduced<Levels>(frame_average<Levels>(frames, i * channels, channels));
  }
}

template <typename Levels>
void fold_levels(const void* frames, std::size_t count, unsigned channels, float* levels) {
  constexpr std::int32_t byte_to_word = 256;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t average = frame_average<Levels>(frames, i * channels, channels);
    const std::int32_t word = Levels::bytes ? (average - byte_midpoint) * byte_to_word : average;
    // Both steps are exact in float: a word has 17 bits at most, and the
    // division is by a power of two.
    levels[i] = static_cast<float>(word) / static_cast<float>(word_scale);
  }
}

// Calls `run` with the level reader of `format`.
template <typename Run>
void with_levels(sample_format format, Run run) {
  switch (format) {
    case sample_format::unsigned8: return run(byte_levels{});
    case sample_format::signed16: return run(word_levels{});
    case sample_format::signed32: return run(wide_levels{});
    case sample_format::float32: return run(float_levels{});
    case sample_format::float64: return run(double_levels{});
  }
}

}  // namespace

std::int32_t level_to_word(double level) {
  if (std::isnan(level)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::floor(level), -word_scale, word_scale - 1));
}

void fold_to_codec(const void* frames, std::size_t count, unsigned channels, sample_format format,
                   std::uint8_t* samples) {
  with_levels(format, [&](auto levels) { fold<decltype(levels)>(frames, count, channels, samples); });
}

void fold_to_levels(const void* frames, std::size_t count, unsigned channels, sample_format format, float* levels) {
  with_levels(format, [&](auto kind) { fold_levels<decltype(kind)>(frames, count, channels, levels); });
}

}  // namespace zovik
