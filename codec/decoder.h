#pragma once
#include <cstdint>
namespace zovik {
// Decompresses the .zk7 stream on in_file into an 8-bit mono WAVE stream on
// out_file. Returns 1 when the stream was decoded to its end, 0 when it
// stopped on a failure (already reported).
std::int16_t decode();
}  // namespace zovik
