// Writing an 8-bit-valued signal as a PCM RIFF WAVE file with the canonical
// 44-byte header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "wave/sample_frames.h"
#include "wave/wavh.h"

namespace zovik {

// The header's size: fmt chunk of 16 bytes, data chunk directly behind it.
inline constexpr std::size_t wave_header_size = 44;

// Writes the header for `header` at the stream's position as one block.
// Returns 1 when the block was written whole, else 0. A record outside the
// supported formats is a programming error: the message goes to stderr and
// the program ends with status 1 before anything is written.
std::int16_t writewavh(std::FILE* stream, const wavh& header);

// `writesample` is in wave/sample_frames.h, to be inlined into the codec loops.

}  // namespace zovik
