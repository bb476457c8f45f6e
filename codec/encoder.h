#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/codec_status.h"

namespace zovik {

struct encode_outcome {
  codec_status status = codec_status::ok;
  // The sample frames the input's header declares, which the stream header
  // carries, and the frames the encoder actually found: fewer when the input
  // was cut short, more when data follows its samples.
  std::uint32_t declared_frames = 0;
  std::uint64_t frames_read = 0;
};

// Compresses the WAVE stream `in` into a .zk7 stream on `out` with window
// size n (1..256).
encode_outcome encode(std::FILE* in, std::FILE* out, std::uint16_t n, progress_listener& progress);

}  // namespace zovik
