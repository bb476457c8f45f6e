#include "wave/wave_reader.h"

#include "common/le_bytes.h"
#include "wave/fmt_chunk.h"

namespace zovik {

namespace {

// Sizes of the header pieces the reader takes in one block read each.
constexpr std::size_t tag_size = 4;
constexpr std::size_t length_size = 4;
// The PCM fields of the fmt chunk; read whole even when the chunk claims
// to be shorter, because they are needed either way.
constexpr std::size_t fmt_body_size = fmt_plain_size;

bool read_block(byte_source& source, std::uint8_t* into, std::size_t size) {
  return read_fully(source, into, size) == size;
}

// Reads a 4-byte chunk identifier; `matched` tells whether it was `tag`.
bool read_tag(byte_source& source, const char (&tag)[5], bool& matched) {
  std::uint8_t bytes[tag_size];
  if (!read_block(source, bytes, tag_size)) return false;
  matched = is_tag(bytes, tag);
  return true;
}

bool read_u32(byte_source& source, std::uint32_t& value) {
  std::uint8_t bytes[length_size];
  if (!read_block(source, bytes, length_size)) return false;
  value = get_u32le(bytes);
  return true;
}

}  // namespace

std::int16_t readwavh(byte_source& source, wavh& header) {
  bool matched = false;
  if (!read_tag(source, "RIFF", matched)) return wav_read_failed;
  if (!matched) return wav_not_riff;

  std::uint32_t riff_length = 0;  // often wrong in the wild, so never trusted
  if (!read_u32(source, riff_length)) return wav_read_failed;
  if (!read_tag(source, "WAVE", matched)) return wav_read_failed;
  if (!matched) return wav_not_wave;

  if (!read_tag(source, "fmt ", matched)) return wav_read_failed;
  if (!matched) return wav_no_fmt;

  std::uint32_t fmt_length = 0;
  if (!read_u32(source, fmt_length)) return wav_read_failed;
  // The data chunk must follow the fmt chunk directly. Offsets in the file
  // are 32 bits wide, so the sum wraps. An unknown position (a source that
  // cannot tell) counts as a failed seek below, after the format tag has had
  // its say.
  std::uint64_t fmt_start = 0;
  const bool position_known = source.tell(fmt_start);
  const std::uint32_t data_chunk_at = static_cast<std::uint32_t>(fmt_start) + fmt_length;

  std::uint8_t fmt[fmt_body_size];
  if (!read_block(source, fmt, fmt_body_size)) return wav_read_failed;
  if (get_u16le(fmt + fmt_format_tag) != format_tag_pcm) return wav_not_pcm;

  if (!position_known || !source.seek(data_chunk_at)) return wav_read_failed;
  if (!read_tag(source, "data", matched)) return wav_read_failed;
  if (!matched) return wav_no_data;

  std::uint32_t data_length = 0;
  if (!read_u32(source, data_length)) return wav_read_failed;

  const std::uint16_t channels = get_u16le(fmt + fmt_channels);
  const std::uint16_t bits_per_sample = get_u16le(fmt + fmt_bits_per_sample);
  if (!wave_format_supported(channels, bits_per_sample)) return wav_unsupported;

  const std::uint32_t frame_size = channels * wave_bytes_per_sample(bits_per_sample);
  header.channels = static_cast<std::uint8_t>(channels);
  header.bits_per_sample = static_cast<std::uint8_t>(bits_per_sample);
  header.sample_count = data_length / frame_size;
  header.data_length = data_length;
  header.sample_rate = get_u32le(fmt + fmt_sample_rate);
  return wav_ok;
}

}  // namespace zovik
