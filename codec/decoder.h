#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/codec_status.h"

namespace zovik {

struct decode_outcome {
  codec_status status = codec_status::ok;
  std::uint16_t window_size = 0;  // from the header, once it was read
};

// Decompresses the .zk7 stream `in` into an 8-bit mono WAVE stream on `out`.
decode_outcome decode(std::FILE* in, std::FILE* out, progress_listener& progress);

}  // namespace zovik
