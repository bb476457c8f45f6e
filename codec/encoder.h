#pragma once
#include <cstdint>
namespace zovik {
// Compresses the WAVE stream on in_file into a .zk7 stream on out_file.
// Returns 1 when the whole input was encoded, 0 when it stopped on a failure
// (already reported).
std::int16_t encode();
}  // namespace zovik
