// Bit-level helpers for the tests of the bit reader and writer and the
// coders: bit strings such as "1101 0001" (spaces are only for reading),
// byte sources that deliver a set number of bytes per read or fail, sinks
// that record their writes, and readers and writers over them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coding/bit_reader.h"
#include "coding/bit_writer.h"
#include "common/byte_stream.h"
#include "support/test_support.h"

namespace zovik::testing {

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

// The `width` low bits of `value`, most significant first.
inline std::string binary(unsigned value, int width) {
  std::string bits;
  for (int bit = width - 1; bit >= 0; --bit) bits += ((value >> bit) & 1) != 0 ? '1' : '0';
  return bits;
}

// A sink that keeps every write apart, and refuses the writes from number
// `fail_from` on (counted from 0), as a full disk would.
class recording_sink final : public byte_sink {
 public:
  explicit recording_sink(std::size_t fail_from = SIZE_MAX) : fail_from_(fail_from) {}
  bool write(const std::uint8_t* from, std::size_t count) override {
    const bool accepted = writes.size() < fail_from_;
    writes.emplace_back(from, from + count);
    return accepted;
  }
  // The bytes of the accepted writes, in order.
  bytes content() const {
    bytes all;
    for (std::size_t k = 0; k < writes.size() && k < fail_from_; ++k) all.insert(all.end(), writes[k].begin(), writes[k].end());
    return all;
  }
  std::vector<bytes> writes;  // every write asked for, refused ones included

 private:
  std::size_t fail_from_;
};

// A source over `content` that delivers at most `per_read` bytes a read,
// and, when `good` is set, fails every read after the first `good` bytes.
class chunked_source final : public byte_source {
 public:
  static constexpr std::size_t no_failure = SIZE_MAX;
  chunked_source(bytes content, std::size_t per_read, std::size_t good = no_failure)
      : content_(std::move(content)), per_read_(per_read), good_(good) {}

  std::size_t read(std::uint8_t* into, std::size_t count) override {
    ++reads;
    const std::size_t limit = std::min(content_.size(), good_);
    std::size_t n = std::min({count, per_read_, limit - at_});
    if (n == 0 && at_ == good_ && good_ < content_.size()) failed_ = true;
    if (n > 0) std::memcpy(into, content_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool failed() const override { return failed_; }
  std::size_t reads = 0;

 private:
  bytes content_;
  std::size_t per_read_;
  std::size_t good_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// Everything a fresh bit writer hands to its sink while `writes` runs and
// when it is destroyed afterwards.
inline bytes written_by(const std::function<void(bit_writer&)>& writes) {
  recording_sink sink;
  {
    bit_writer writer(sink);
    writes(writer);
  }
  return sink.content();
}

inline std::string bits_written_by(const std::function<void(bit_writer&)>& writes) {
  return bits_of(written_by(writes));
}

// A bit reader over `content`, fed `per_read` bytes a read (all at once by
// default).
class bit_source {
 public:
  explicit bit_source(const bytes& content, std::size_t per_read = SIZE_MAX)
      : source_(content, per_read), reader_(std::make_unique<bit_reader>(source_)) {}
  explicit bit_source(std::string_view bits) : bit_source(pack_bits(bits)) {}
  bit_reader& reader() { return *reader_; }
  const chunked_source& source() const { return source_; }

 private:
  chunked_source source_;
  std::unique_ptr<bit_reader> reader_;  // made after the source, gone before it
};

// A byte that cannot be found again at any shift of itself (11111110): when
// it is written right behind some bits and read back as the very next byte,
// the reader has taken exactly those bits, no fewer and no more.
inline constexpr std::uint32_t marker = 0xFE;
inline constexpr std::string_view marker_bits = "11111110";

}  // namespace zovik::testing
