// The window size the transforms read, set by whoever builds them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zovik {

// N, the number of samples in one block (the DCT window size). Set by the
// front end when encoding and from the stream header when decoding; it does
// not change once blocks are being transformed.
extern std::uint16_t window_size;

}  // namespace zovik
