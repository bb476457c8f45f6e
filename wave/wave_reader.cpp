#include "wave/wave_reader.h"

#include <sys/types.h>

#include "common/le_bytes.h"

namespace zovik {

namespace {

// Sizes of the header pieces the reader takes in one block read each.
constexpr std::size_t tag_size = 4;
constexpr std::size_t length_size = 4;
// The PCM fields of the fmt chunk; read whole even when the chunk claims
// to be shorter, because they are needed either way.
constexpr std::size_t fmt_body_size = 16;
constexpr std::uint16_t format_tag_pcm = 1;

// Offsets inside the fmt body.
constexpr std::size_t fmt_format_tag = 0;
constexpr std::size_t fmt_channels = 2;
constexpr std::size_t fmt_sample_rate = 4;
constexpr std::size_t fmt_bits_per_sample = 14;

bool read_block(std::FILE* stream, std::uint8_t* into, std::size_t size) {
  return std::fread(into, size, 1, stream) == 1;
}

// Reads a 4-byte chunk identifier; `matched` tells whether it was `tag`.
bool read_tag(std::FILE* stream, const char (&tag)[5], bool& matched) {
  std::uint8_t bytes[tag_size];
  if (!read_block(stream, bytes, tag_size)) return false;
  matched = is_tag(bytes, tag);
  return true;
}

bool read_u32(std::FILE* stream, std::uint32_t& value) {
  std::uint8_t bytes[length_size];
  if (!read_block(stream, bytes, length_size)) return false;
  value = get_u32le(bytes);
  return true;
}

// Positions the stream at `offset`, a 32-bit file position, through the
// platform's widest offsets: a 32-bit long would turn positions beyond
// 2 GiB negative.
bool seek_to(std::FILE* stream, std::uint32_t offset) {
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace

std::int16_t readwavh(std::FILE* stream, wavh& header) {
  bool matched = false;
  if (!read_tag(stream, "RIFF", matched)) return wav_read_failed;
  if (!matched) return wav_not_riff;

  std::uint32_t riff_length = 0;  // often wrong in the wild, so never trusted
  if (!read_u32(stream, riff_length)) return wav_read_failed;
  if (!read_tag(stream, "WAVE", matched)) return wav_read_failed;
  if (!matched) return wav_not_wave;

  if (!read_tag(stream, "fmt ", matched)) return wav_read_failed;
  if (!matched) return wav_no_fmt;

  std::uint32_t fmt_length = 0;
  if (!read_u32(stream, fmt_length)) return wav_read_failed;
  // The data chunk must follow the fmt chunk directly. An unknown position
  // (a stream that cannot tell) shows up as a failed seek below, after the
  // format tag has had its say.
  const off_t fmt_start = ftello(stream);
  const bool position_known = fmt_start >= 0;
  const std::uint32_t data_chunk_at = static_cast<std::uint32_t>(fmt_start) + fmt_length;

  std::uint8_t fmt[fmt_body_size];
  if (!read_block(stream, fmt, fmt_body_size)) return wav_read_failed;
  if (get_u16le(fmt + fmt_format_tag) != format_tag_pcm) return wav_not_pcm;

  if (!position_known || !seek_to(stream, data_chunk_at)) return wav_read_failed;
  if (!read_tag(stream, "data", matched)) return wav_read_failed;
  if (!matched) return wav_no_data;

  std::uint32_t data_length = 0;
  if (!read_u32(stream, data_length)) return wav_read_failed;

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

std::uint16_t read_frames(std::FILE* stream, const wavh& header, std::int16_t* values, std::uint16_t count) {
  using namespace frame_io;
  const bool stereo = header.channels == wave_max_channels;
  const bool wide = header.bits_per_sample > wave_byte_sample_bits;
  const std::size_t frame_size = (stereo ? 2u : 1u) * (wide ? 2u : 1u);
  if (count > max_frames_at_once) count = max_frames_at_once;
  std::uint8_t bytes[max_frames_at_once * 4];
  // A frame cut short by the end of the file is dropped, as readsample drops it.
  const auto frames = static_cast<std::uint16_t>(std::fread(bytes, 1, count * frame_size, stream) / frame_size);
  const std::uint8_t* b = bytes;
  for (std::uint16_t i = 0; i < frames; ++i, b += frame_size) {
    if (!wide)
      values[i] = stereo ? fold_bytes(b[0], b[1]) : std::int16_t{b[0]};
    else
      values[i] = stereo ? fold_words(word_of(b[0], b[1]), word_of(b[2], b[3])) : word_to_byte(word_of(b[0], b[1]));
  }
  return frames;
}

const char* wav_error_text(std::int16_t code) {
  // Code page 852: \x88 is ł, \xA5 is ą. A hex escape runs on over hex
  // digits, so one followed by a letter a-f ends its literal.
  static const char* const texts[] = {
      "Format .wav OK",
      ("B\x88\xA5" "d odczytu pliku"),
      "To nie jest format RIFF",
      "To nie jest format WAVE",
      "To nie jest format fmtWAVE",
      "Dane nie s\xA5 w formacie PCM",
      "To nie jest odcinek danych",
      "Format nie obs\x88ugiwany",
  };
  constexpr std::int16_t known = sizeof texts / sizeof texts[0];
  return code >= 0 && code < known ? texts[code] : "???";
}

}  // namespace zovik
