#include "wave/wave_stream_reader.h"

#include <algorithm>
#include <cstdint>

#include "common/le_bytes.h"
#include "wave/fmt_chunk.h"

namespace zovik {

namespace {

constexpr std::size_t preamble_size = 12;
constexpr std::size_t chunk_header_size = 8;
// Enough of any fmt chunk; the rest of a longer one is skipped.
constexpr std::uint32_t longest_fmt_kept = 64;
// Both values stand for a length the writer did not know.
constexpr std::uint32_t length_unknown_zero = 0;
constexpr std::uint32_t length_unknown_all_ones = 0xFFFFFFFFu;

// Samples of 1 to 8 bits take a byte, 9 to 16 a word, as the historical
// reader takes them; wider integers keep their container.
std::optional<stored_encoding> pcm_encoding(unsigned bits) {
  if (bits >= 1 && bits <= 8) return stored_encoding::unsigned8;
  if (bits >= 9 && bits <= 16) return stored_encoding::signed16;
  if (bits >= 17 && bits <= 24) return stored_encoding::signed24;
  if (bits >= 25 && bits <= 32) return stored_encoding::signed32;
  return std::nullopt;
}

std::optional<stored_encoding> float_encoding(unsigned bits) {
  if (bits == 32) return stored_encoding::float32;
  if (bits == 64) return stored_encoding::float64;
  return std::nullopt;
}

// Reads the fields of a fmt body of `size` (16 at least) bytes into `format`.
wave_refusal parse_fmt(const std::uint8_t* body, std::size_t size, wave_stream_format& format) {
  std::uint16_t tag = get_u16le(body + fmt_format_tag);
  format.channels = get_u16le(body + fmt_channels);
  format.sample_rate = get_u32le(body + fmt_sample_rate);
  format.bits_per_sample = get_u16le(body + fmt_bits_per_sample);
  if (tag == format_tag_extensible) {
    if (size < fmt_extensible_size) return wave_refusal::bad_fmt;
    tag = get_u16le(body + fmt_sub_format);
  }
  if (tag != format_tag_pcm && tag != format_tag_float) return wave_refusal::other_encoding;
  if (format.channels == 0) return wave_refusal::bad_fmt;
  const bool pcm = tag == format_tag_pcm;
  const auto encoding = pcm ? pcm_encoding(format.bits_per_sample) : float_encoding(format.bits_per_sample);
  if (!encoding) return pcm ? wave_refusal::pcm_size : wave_refusal::float_size;
  format.encoding = *encoding;
  return wave_refusal::none;
}

}  // namespace

wave_refusal wave_stream_reader::open() {
  std::uint8_t preamble[preamble_size];
  wave_refusal refusal = wave_refusal::not_wave;
  if (take(preamble, preamble_size) && is_tag(preamble, "RIFF") && is_tag(preamble + 8, "WAVE"))
    refusal = read_chunks();
  // A failed read looks like an early end to every check above.
  return refusal != wave_refusal::none && failed() ? wave_refusal::read_failed : refusal;
}

wave_refusal wave_stream_reader::read_chunks() {
  for (;;) {
    std::uint8_t header[chunk_header_size];
    if (!take(header, chunk_header_size)) return have_fmt_ ? wave_refusal::no_data : wave_refusal::no_fmt;
    const std::uint32_t size = get_u32le(header + 4);
    if (is_tag(header, "fmt ")) {
      if (const wave_refusal refusal = take_fmt(size); refusal != wave_refusal::none) return refusal;
    } else if (is_tag(header, "data")) {
      if (!have_fmt_) return wave_refusal::data_before_fmt;
      if (size != length_unknown_zero && size != length_unknown_all_ones) {
        remaining_ = size;
        format_.frames = size / format_.frame_size();
      }
      return wave_refusal::none;
    } else if (!skip(size)) {
      return wave_refusal::cut_chunk;
    }
    if (size % 2 != 0) skip_pad();
  }
}

wave_refusal wave_stream_reader::take_fmt(std::uint32_t size) {
  if (size < fmt_plain_size) return wave_refusal::bad_fmt;
  std::uint8_t body[longest_fmt_kept];
  const std::uint32_t kept = std::min(size, longest_fmt_kept);
  if (!take(body, kept) || !skip(size - kept)) return wave_refusal::cut_chunk;
  have_fmt_ = true;
  return parse_fmt(body, kept, format_);
}

// RIFF pads a chunk of odd length with a byte, but the historical programs
// find the data chunk straight behind an odd fmt chunk: where "data" stands
// without the pad, there is none.
void wave_stream_reader::skip_pad() {
  constexpr std::size_t looked_at = 5;
  ahead_end_ = read_fully(source_, ahead_, looked_at);
  const bool data_unpadded = ahead_end_ == looked_at && is_tag(ahead_, "data");
  ahead_at_ = data_unpadded || ahead_end_ == 0 ? 0 : 1;
}

std::size_t wave_stream_reader::take_up_to(std::uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  for (; got < count && ahead_at_ < ahead_end_; ++got) into[got] = ahead_[ahead_at_++];
  return got + read_fully(source_, into + got, count - got);
}

bool wave_stream_reader::skip(std::uint64_t count) {
  std::uint8_t dropped[512];
  while (count > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof dropped));
    if (!take(dropped, piece)) return false;
    count -= piece;
  }
  return true;
}

std::size_t wave_stream_reader::read(void* samples, std::size_t count) {
  const std::size_t unpacked_frame = format_.channels * sample_size(unpacked_format(format_.encoding));
  auto* into = static_cast<std::uint8_t*>(samples);
  std::size_t given = 0;
  while (given < count && !ended_) {
    const std::size_t frames = read_piece(into + given * unpacked_frame, count - given);
    given += frames;
  }
  return given;
}

// Reads whole frames through a buffer of a bounded size (one frame at
// least, however many channels it holds), so that a large request needs no
// large buffer.
std::size_t wave_stream_reader::read_piece(std::uint8_t* into, std::size_t count) {
  constexpr std::size_t piece_bytes = 1 << 16;
  const std::size_t frame = format_.frame_size();
  const std::size_t frames = std::min(count, std::max<std::size_t>(1, piece_bytes / frame));
  std::size_t wanted = frames * frame;
  if (remaining_ && *remaining_ < wanted) wanted = static_cast<std::size_t>(*remaining_ - *remaining_ % frame);
  stored_.resize(wanted);
  const std::size_t got = take_up_to(stored_.data(), wanted);
  if (remaining_) *remaining_ -= got;
  if (got < wanted || wanted == 0) ended_ = true;
  const std::size_t whole = got / frame;
  unpack_samples(format_.encoding, stored_.data(), whole * format_.channels, into);
  return whole;
}

}  // namespace zovik
