/*
 * Converts the stream header between its 18 packed bytes and the stream_header struct, and judges
 * whether a decoder can take it. pack and unpack share one set of offsets, so they must change
 * together. unpack accepts any bytes; check_stream_header does the judging afterwards.
 */
#include "codec/stream_header.h"

#include "common/le_bytes.h"

namespace zovik {

namespace {

// Field offsets within the header.
constexpr std::size_t magic_at = 0;
constexpr std::size_t reserved_a_at = 6;
constexpr std::size_t sample_rate_at = 8;
// Shared with writers that put in the true count later, so both address the same four bytes.
constexpr std::size_t sample_count_at = stream_sample_count_offset;
constexpr std::size_t window_size_at = 14;
constexpr std::size_t reserved_b_at = 16;

}  // namespace

// Fields are placed one by one because the struct's layout may differ: with usual alignment
// sample_count sits at 12 in memory, but at 10 here. A rate of 44100 (0xAC44) becomes 0x44, 0xAC
// at bytes 8 and 9.
stream_header_bytes pack(const stream_header& header) {
  stream_header_bytes bytes{};
  for (std::size_t i = 0; i < header.magic.size(); ++i) bytes[magic_at + i] = static_cast<std::uint8_t>(header.magic[i]);
  put_u16le(bytes.data() + reserved_a_at, header.reserved_a);
  put_u16le(bytes.data() + sample_rate_at, header.sample_rate);
  put_u32le(bytes.data() + sample_count_at, header.sample_count);
  put_u16le(bytes.data() + window_size_at, header.window_size);
  put_u16le(bytes.data() + reserved_b_at, header.reserved_b);
  return bytes;
}

stream_header unpack(const stream_header_bytes& bytes) {
  stream_header header{};
  for (std::size_t i = 0; i < header.magic.size(); ++i) header.magic[i] = static_cast<char>(bytes[magic_at + i]);
  header.reserved_a = get_u16le(bytes.data() + reserved_a_at);
  header.sample_rate = get_u16le(bytes.data() + sample_rate_at);
  header.sample_count = get_u32le(bytes.data() + sample_count_at);
  header.window_size = get_u16le(bytes.data() + window_size_at);
  header.reserved_b = get_u16le(bytes.data() + reserved_b_at);
  return header;
}

bool has_zk7_magic(const stream_header& header) { return header.magic == zk7_magic; }

// Window sizes from 1 to max_window_size pass; the sample rate, sample count and reserved fields
// are not judged.
codec_status check_stream_header(const stream_header& header) {
  if (!has_zk7_magic(header)) return codec_status::not_zk7;
  if (header.window_size > max_window_size) return codec_status::window_too_large;
  if (header.window_size == 0) return codec_status::empty_window;
  return codec_status::ok;
}

bool write_stream_header(byte_sink& sink, const stream_header& header) {
  const stream_header_bytes bytes = pack(header);
  return sink.write(bytes.data(), bytes.size());
}

}  // namespace zovik
