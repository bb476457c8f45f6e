// The 18-byte header at the start of a .zk7 file. All integers are
// little-endian; the coded blocks follow from byte 18 on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/codec_status.h"
#include "common/byte_stream.h"
#include "common/window.h"

namespace zovik {

inline constexpr std::size_t stream_header_size = 18;
inline constexpr std::array<char, 6> zk7_magic = {'K', 'V', 'T', 'z', 'k', '7'};

struct stream_header {
  std::array<char, 6> magic;   // "KVTzk7", no terminator
  std::uint16_t reserved_a;    // written 0, never read
  std::uint16_t sample_rate;   // low 16 bits of the WAVE file's rate
  std::uint32_t sample_count;  // sample frames the decoder delivers
  std::uint16_t window_size;   // N, the samples of one block
  std::uint16_t reserved_b;    // written 0, never read
};

using stream_header_bytes = std::array<std::uint8_t, stream_header_size>;

stream_header_bytes pack(const stream_header& header);
stream_header unpack(const stream_header_bytes& bytes);

bool has_zk7_magic(const stream_header& header);

// What a decoder makes of a header read whole: ok, not_zk7 for a wrong
// signature, or window_too_large / empty_window for a window size it cannot
// decode. The signature is judged first, as the historical decoder does.
codec_status check_stream_header(const stream_header& header);

// One 18-byte transfer; false when it does not complete.
bool write_stream_header(byte_sink& sink, const stream_header& header);

// Where the 32-bit little-endian sample count lies, for a writer that learns
// the true count only once the blocks are written and puts it in place.
inline constexpr std::size_t stream_sample_count_offset = 10;

}  // namespace zovik
