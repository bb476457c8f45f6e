// Folding frames of any number of channels to one 8-bit value each, as the
// WAVE reader of the two programs folds stereo: bytes are averaged rounding
// down, words averaged truncating toward zero and then divided by 256
// truncating toward zero, so -255..255 all become the midpoint.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmd/audio_input.h"

namespace zovik::command {

// One 8-bit value per frame of `channels` interleaved levels.
void fold_to_bytes(const std::int32_t* levels, std::size_t frames, unsigned channels, level_kind kind,
                   std::uint8_t* values);

// One level per frame on the 16-bit scale, for processing before the
// reduction: the word average, or a byte average moved to the word range.
void fold_to_levels(const std::int32_t* levels, std::size_t frames, unsigned channels, level_kind kind,
                    float* mono);

// A level on the 16-bit scale (a float sample times 32768, a processed
// level) as a word: rounded down and clipped to -32768..32767; NaN is 0.
// Rounding down makes a float that holds an integer sample exactly give the
// top 16 bits of that integer, as integer samples do.
std::int32_t level_to_word(double level);

// A processed level back to 8 bits: made a word, then reduced as one.
std::uint8_t level_to_byte(double level);

// The reduction of one signed 16-bit word.
inline std::uint8_t word_to_byte(std::int32_t word) { return static_cast<std::uint8_t>(word / 256 + 128); }

}  // namespace zovik::command
