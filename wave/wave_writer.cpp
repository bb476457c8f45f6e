#include "wave/wave_writer.h"

#include "common/le_bytes.h"
#include "wave/fmt_chunk.h"

namespace zovik {

namespace {

// Everything of the header behind the RIFF length field, the data excluded.
constexpr std::uint32_t riff_overhead = wave_header_size - 8;

// value / 8.0 + 0.5 truncated, that is value / 8 rounded half up. In double
// precision that expression is exact for any 32-bit value (at most 33
// significant bits), so the integer form below gives the same result: the
// quotient's fraction is k/8 and rounds up from 4/8. It stays below
// 2^29 + 1, so it always fits.
constexpr std::uint32_t bits_to_bytes_rounded(std::uint32_t bits) {
  return bits / 8 + (bits % 8 >= 4 ? 1 : 0);
}

}  // namespace

void fill_wave_header(const wavh& header, std::uint8_t* out) {
  // Products of the 32-bit fields wrap modulo 2^32, as the format's own
  // 32-bit length fields do.
  const std::uint32_t data_length =
      header.sample_count * wave_bytes_per_sample(header.bits_per_sample) * header.channels;
  const std::uint32_t bits_per_second =
      header.sample_rate * header.channels * header.bits_per_sample;
  const std::uint32_t bits_per_frame = std::uint32_t{header.channels} * header.bits_per_sample;

  put_tag(out + 0, "RIFF");
  put_u32le(out + 4, data_length + riff_overhead);
  put_tag(out + 8, "WAVE");
  put_tag(out + 12, "fmt ");
  put_u32le(out + 16, fmt_plain_size);
  put_u16le(out + 20, format_tag_pcm);
  put_u16le(out + 22, header.channels);
  put_u32le(out + 24, header.sample_rate);
  put_u32le(out + 28, bits_to_bytes_rounded(bits_per_second));
  put_u16le(out + 32, static_cast<std::uint16_t>(bits_to_bytes_rounded(bits_per_frame)));
  put_u16le(out + 34, header.bits_per_sample);
  put_tag(out + 36, "data");
  put_u32le(out + 40, data_length);
}

std::int16_t writewavh(byte_sink& sink, const wavh& header) {
  if (!wave_format_supported(header.channels, header.bits_per_sample)) return wav_bad_record;
  std::uint8_t bytes[wave_header_size];
  fill_wave_header(header, bytes);
  return sink.write(bytes, wave_header_size) ? 1 : 0;
}

}  // namespace zovik
