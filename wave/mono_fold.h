// The reduction of frames of any channel count and sample form to the
// codec's unsigned 8-bit mono samples, as both kinds of program apply it.
//
// Every sample is first a level of one of two kinds: an unsigned byte for
// 8-bit input, or a signed 16-bit word for everything wider (the top 16 bits
// of 32-bit integers; floats times 32768, rounded down and clipped). The
// levels of a frame are averaged, the sum divided by the channel count and
// truncated toward zero, which for bytes (never negative) is rounding down.
// A byte average is the sample; a word average w becomes w / 256 + 128, the
// division again truncating toward zero, so -255..255 all give 128. For one
// and two channels of bytes and words this is the historical rule exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/sample_format.h"

namespace zovik {

// The midpoint of an unsigned byte sample: silence.
inline constexpr std::int32_t byte_midpoint = 128;

// The reduction of one signed 16-bit word.
constexpr std::uint8_t word_to_byte(std::int32_t word) { return static_cast<std::uint8_t>(word / 256 + byte_midpoint); }

// A level on the 16-bit scale (a float sample times 32768, a processed
// level) as a word: rounded down and clipped to -32768..32767; NaN is 0.
// Rounding down makes a float that holds an integer sample exactly give the
// top 16 bits of that integer, as integer samples do.
std::int32_t level_to_word(double level);

// One 8-bit sample per frame of `channels` (at least 1) interleaved samples
// in `format`, read from an array of that form's type.
void fold_to_codec(const void* frames, std::size_t count, unsigned channels, sample_format format,
                   std::uint8_t* samples);

// One level per frame for processing before the reduction (scaling,
// resampling): the frame's average on the 16-bit scale, a byte average moved
// there as (average - 128) * 256, divided by 32768 so that full scale is 1.
void fold_to_levels(const void* frames, std::size_t count, unsigned channels, sample_format format, float* levels);

}  // namespace zovik
