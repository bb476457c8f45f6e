// The 18-byte header at the start of a .zk7 file. All integers are
// little-endian; the coded blocks follow from byte 18 on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zovik {

inline constexpr std::size_t stream_header_size = 18;
inline constexpr std::array<char, 6> zk7_magic = {'K', 'V', 'T', 'z', 'k', '7'};
// The largest window size a stream may carry.
inline constexpr std::uint16_t max_window_size = 256;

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

// One 18-byte transfer each; false when it does not complete.
bool write_stream_header(std::FILE* stream, const stream_header& header);
bool read_stream_header(std::FILE* stream, stream_header& header);

// Overwrites the sample count of the header at the start of `stream`, a
// seekable output, and leaves the stream at its end. False when the seek or
// the write fails.
bool rewrite_sample_count(std::FILE* stream, std::uint32_t sample_count);

}  // namespace zovik
