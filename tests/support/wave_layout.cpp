/*
 * Builds a WAVE file from the inside out. wave_file fills the fmt body, wraps it and the samples
 * with chunk, and joins them with the caller's extra chunks, which must already be whole. The RIFF
 * header comes last, when the body's size is known.
 */
#include "support/wave_layout.h"

namespace zovik::testing {

namespace {

void put_le(bytes& out, std::uint64_t value, unsigned size) {
  for (unsigned i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append(bytes& out, const bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

}  // namespace

bytes chunk(const std::string& id, const bytes& body) {
  bytes out = text(id);
  put_le(out, body.size(), 4);
  append(out, body);
  // The pad byte is not counted in the length written above: a body of 3 bytes has length 3 but
  // takes 12 bytes in all.
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}

bytes little_endian(const std::vector<std::int64_t>& samples, unsigned bytes_each) {
  bytes out;
  for (std::int64_t s : samples) put_le(out, static_cast<std::uint64_t>(s), bytes_each);
  return out;
}

bytes wave_file(const wave_layout& layout) {
  // Rounded up to whole bytes, so 12-bit samples take 2 and 24-bit ones 3.
  const unsigned container = (layout.bits + 7) / 8;
  bytes fmt;
  put_le(fmt, layout.extensible ? 0xFFFE : layout.format_tag, 2);
  put_le(fmt, layout.channels, 2);
  put_le(fmt, layout.rate, 4);
  put_le(fmt, layout.rate * layout.channels * container, 4);
  put_le(fmt, layout.channels * container, 2);
  put_le(fmt, layout.bits, 2);
  if (layout.extensible) {
    put_le(fmt, 22, 2);             // extension size
    put_le(fmt, layout.bits, 2);    // valid bits
    put_le(fmt, 0, 4);              // channel mask
    put_le(fmt, layout.format_tag, 2);  // the GUID: tag, then the fixed rest
    append(fmt, {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  }
  bytes body = text("WAVE");
  append(body, chunk("fmt ", fmt));
  for (const bytes& c : layout.before) append(body, c);
  bytes data = chunk("data", layout.data);
  if (layout.data_length) {
    // Overwrites only the length field behind the four-letter id. The data bytes stay as they are,
    // and the RIFF length below still counts what is really there.
    for (unsigned i = 0; i < 4; ++i) data[4 + i] = static_cast<std::uint8_t>(*layout.data_length >> (8 * i));
  }
  append(body, data);
  for (const bytes& c : layout.after) append(body, c);
  bytes file = text("RIFF");
  put_le(file, body.size(), 4);
  append(file, body);
  return file;
}

}  // namespace zovik::testing
