#include "codec/stream_header.h"

#include <sys/types.h>

#include "common/le_bytes.h"

namespace zovik {

namespace {

// Field offsets within the header.
constexpr std::size_t magic_at = 0;
constexpr std::size_t reserved_a_at = 6;
constexpr std::size_t sample_rate_at = 8;
constexpr std::size_t sample_count_at = 10;
constexpr std::size_t window_size_at = 14;
constexpr std::size_t reserved_b_at = 16;

void put16(stream_header_bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xff);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(stream_header_bytes& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, static_cast<std::uint16_t>(value & 0xffff));
  put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t get16(const stream_header_bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t get32(const stream_header_bytes& bytes, std::size_t at) {
  return get16(bytes, at) | static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16;
}

}  // namespace

stream_header_bytes pack(const stream_header& header) {
  stream_header_bytes bytes{};
  for (std::size_t i = 0; i < header.magic.size(); ++i) bytes[magic_at + i] = static_cast<std::uint8_t>(header.magic[i]);
  put16(bytes, reserved_a_at, header.reserved_a);
  put16(bytes, sample_rate_at, header.sample_rate);
  put32(bytes, sample_count_at, header.sample_count);
  put16(bytes, window_size_at, header.window_size);
  put16(bytes, reserved_b_at, header.reserved_b);
  return bytes;
}

stream_header unpack(const stream_header_bytes& bytes) {
  stream_header header{};
  for (std::size_t i = 0; i < header.magic.size(); ++i) header.magic[i] = static_cast<char>(bytes[magic_at + i]);
  header.reserved_a = get16(bytes, reserved_a_at);
  header.sample_rate = get16(bytes, sample_rate_at);
  header.sample_count = get32(bytes, sample_count_at);
  header.window_size = get16(bytes, window_size_at);
  header.reserved_b = get16(bytes, reserved_b_at);
  return header;
}

bool has_zk7_magic(const stream_header& header) { return header.magic == zk7_magic; }

bool write_stream_header(std::FILE* stream, const stream_header& header) {
  const stream_header_bytes bytes = pack(header);
  return std::fwrite(bytes.data(), bytes.size(), 1, stream) == 1;
}

bool read_stream_header(std::FILE* stream, stream_header& header) {
  stream_header_bytes bytes;
  if (std::fread(bytes.data(), bytes.size(), 1, stream) != 1) return false;
  header = unpack(bytes);
  return true;
}

bool rewrite_sample_count(std::FILE* stream, std::uint32_t sample_count) {
  std::uint8_t field[4];
  put_u32le(field, sample_count);
  if (std::fflush(stream) != 0 || fseeko(stream, static_cast<off_t>(sample_count_at), SEEK_SET) != 0) return false;
  const bool written = std::fwrite(field, sizeof field, 1, stream) == 1;
  return fseeko(stream, 0, SEEK_END) == 0 && written;
}

}  // namespace zovik
