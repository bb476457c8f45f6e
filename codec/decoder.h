#pragma once

#include <cstdint>

#include "codec/codec_status.h"
#include "common/byte_stream.h"

namespace zovik {

struct decode_outcome {
  codec_status status = codec_status::ok;
  std::uint16_t window_size = 0;  // from the header, once it was read
};

// Decompresses the .zk7 stream `in` into an 8-bit mono WAVE stream on `out`.
decode_outcome decode(byte_source& in, byte_sink& out, progress_listener& progress);

}  // namespace zovik
