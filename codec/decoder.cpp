#include "codec/decoder.h"

#include <cstdio>
#include <cstring>

#include "codec/block_buffer.h"
#include "codec/quantise.h"
#include "codec/stream_header.h"
#include "coding/bit_reader.h"
#include "coding/block_coding.h"
#include "frontend/file_streams.h"
#include "frontend/program_state.h"
#include "transform/block_dct.h"
#include "wave/wave_writer.h"

namespace zovik {

namespace {

// A reconstructed sample as an 8-bit value: the real value times 128,
// rounded down, plus 128, clipped to 0..255. Each step is 16-bit arithmetic,
// so a reconstruction far above the range wraps round to a low value first.
std::int16_t to_8bit(fixed sample) {
  const std::int16_t scaled = wrap16(asr(sample.raw, 3));
  const std::int16_t shifted = wrap16(scaled + sample_offset);
  if (shifted > 255) return 255;
  if (shifted < 0) return 0;
  return shifted;
}

// Adds a row's dequantised differences to the running coefficients.
void accumulate(const std::int16_t* row, fixed* coefficients, std::uint16_t n) {
  for (std::uint16_t i = 0; i < n; ++i) coefficients[i].raw = wrap_add(coefficients[i].raw, dequantised_step(row[i]));
}

// The decoder's output is always 8-bit mono, where one sample is one byte:
// a block goes out as one write of its bytes instead of a stream call per
// sample. Samples beyond `room` are dropped. Returns the samples written.
std::uint32_t write_samples(std::FILE* out, const fixed* block, std::uint16_t n, std::uint32_t room) {
  std::uint8_t bytes[max_window_size];
  const std::uint16_t count = room < n ? static_cast<std::uint16_t>(room) : n;
  for (std::uint16_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(to_8bit(block[i]));
  std::fwrite(bytes, 1, count, out);
  return count;
}

// Pads the output with `count` samples of silence.
void write_silence(std::FILE* out, std::uint32_t count) {
  std::uint8_t silence[4096];
  std::memset(silence, sample_offset, sizeof silence);
  for (; count > sizeof silence; count -= sizeof silence) std::fwrite(silence, 1, sizeof silence, out);
  std::fwrite(silence, 1, count, out);
}

codec_status check_header(std::FILE* in, stream_header& header) {
  if (!read_stream_header(in, header)) return codec_status::header_read_failed;
  if (!has_zk7_magic(header)) return codec_status::not_zk7;
  if (header.window_size > max_window_size) return codec_status::window_too_large;
  return codec_status::ok;
}

}  // namespace

decode_outcome decode(std::FILE* in, std::FILE* out, progress_listener& progress) {
  stream_header header{};
  decode_outcome outcome;
  outcome.status = check_header(in, header);
  if (outcome.status == codec_status::header_read_failed) return outcome;
  outcome.window_size = header.window_size;
  if (outcome.status != codec_status::ok) return outcome;
  file_source source(in);
  bit_reader reader(source);  // reads nothing before the first block
  window_size = header.window_size;  // program-wide state; the core no longer reads it

  const std::uint16_t n = header.window_size;
  // syg has two spare elements behind the block.
  block_buffer<fixed> syg(static_cast<std::size_t>(n) + 2);
  if (!syg) return {codec_status::no_memory_syg, n};
  block_buffer<fixed> wDCT(n);  // the running coefficients, zero-filled
  if (!wDCT) return {codec_status::no_memory_wdct, n};
  block_buffer<fixed> wDCT1(n);
  if (!wDCT1) return {codec_status::no_memory_wdct1, n};
  block_buffer<std::int16_t> wejDCT(n);
  if (!wejDCT) return {codec_status::no_memory_wejdct, n};

  const wavh output{1, 8, header.sample_count, 0, header.sample_rate};  // 8-bit mono
  file_sink sink(out);
  writewavh(sink, output);
  progress.started(n);
  std::uint32_t written = 0;
  const block_dct transform(n);

  // Rows are read one block ahead: the row whose reading ran past the end of
  // the stream (or up to a failed read) is the one that is dropped.
  decode_block(reader, wejDCT.data(), n);
  while (!reader.past_end()) {
    progress.advanced(written);
    accumulate(wejDCT.data(), wDCT.data(), n);
    decode_block(reader, wejDCT.data(), n);
    std::memcpy(wDCT1.data(), wDCT.data(), n * sizeof(fixed));
    if (!transform.ok()) return {codec_status::transform_failed, n};
    transform.inverse(wDCT1.data(), syg.data());
    written += write_samples(out, syg.data(), n, header.sample_count - written);
  }
  progress.finished(written);
  write_silence(out, header.sample_count - written);

  return outcome;
}

}  // namespace zovik
