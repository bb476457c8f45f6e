// Bit-level helpers for the tests of the bit file and the coders: bit
// strings such as "1101 0001" (spaces are only for reading), streams that
// close themselves, and bit files over them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "coding/bity.h"
#include "support/test_support.h"

namespace zovik::testing {

struct stream_closer {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using owned_stream = std::unique_ptr<std::FILE, stream_closer>;

// The bits of `content`, most significant bit of each byte first.
inline std::string bits_of(const bytes& content) {
  std::string bits;
  for (std::uint8_t byte : content)
    for (int bit = 7; bit >= 0; --bit) bits += ((byte >> bit) & 1) != 0 ? '1' : '0';
  return bits;
}

// `bits` without its spaces.
inline std::string compact(std::string_view bits) {
  std::string out;
  for (char c : bits)
    if (c != ' ') out += c;
  return out;
}

// `bits` completed with 0 bits to a whole number of bytes, as a stream ends.
inline std::string padded(std::string_view bits) {
  std::string out = compact(bits);
  while (out.size() % 8 != 0) out += '0';
  return out;
}

inline bytes pack_bits(std::string_view bits) {
  const std::string whole = padded(bits);
  bytes content(whole.size() / 8, 0);
  for (std::size_t i = 0; i < whole.size(); ++i)
    if (whole[i] == '1') content[i / 8] = static_cast<std::uint8_t>(content[i / 8] | (0x80 >> (i % 8)));
  return content;
}

inline std::string repeat(std::string_view bits, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bits;
  return out;
}

// Everything a fresh writing bit file puts into an empty stream while
// `writes` runs and when it is destroyed afterwards.
inline bytes written_by(const std::function<void(bity&)>& writes) {
  owned_stream stream(std::tmpfile());
  {
    bity writer;
    writer.attach(stream.get(), "w");
    writes(writer);
  }
  return stream_content(stream.get());
}

inline std::string bits_written_by(const std::function<void(bity&)>& writes) {
  return bits_of(written_by(writes));
}

// A reading bit file over a stream holding `content`.
class bit_source {
 public:
  explicit bit_source(const bytes& content) : stream_(stream_with(content)) { reader_.attach(stream_.get(), "r"); }
  explicit bit_source(std::string_view bits) : bit_source(pack_bits(bits)) {}
  bity& reader() { return reader_; }
  std::FILE* stream() { return stream_.get(); }

 private:
  owned_stream stream_;
  bity reader_;  // declared after the stream, so it goes first
};

// A byte that cannot be found again at any shift of itself (11111110): when
// it is written right behind some bits and read back as the very next byte,
// the reader has taken exactly those bits, no fewer and no more.
inline constexpr std::int16_t marker = 0xFE;
inline constexpr std::string_view marker_bits = "11111110";

}  // namespace zovik::testing
