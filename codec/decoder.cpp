#include "codec/decoder.h"

#include <cstdio>
#include <cstring>

#include "codec/block_buffer.h"
#include "codec/progress.h"
#include "codec/quantise.h"
#include "codec/stream_header.h"
#include "coding/bity.h"
#include "coding/block_coding.h"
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
std::uint32_t write_samples(const fixed* block, std::uint16_t n, std::uint32_t room) {
  std::uint8_t bytes[max_window_size];
  const std::uint16_t count = room < n ? static_cast<std::uint16_t>(room) : n;
  for (std::uint16_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(to_8bit(block[i]));
  std::fwrite(bytes, 1, count, out_file);
  return count;
}

// Pads the output with `count` samples of silence.
void write_silence(std::uint32_t count) {
  std::uint8_t silence[4096];
  std::memset(silence, sample_offset, sizeof silence);
  for (; count > sizeof silence; count -= sizeof silence) std::fwrite(silence, 1, sizeof silence, out_file);
  std::fwrite(silence, 1, count, out_file);
}

bool header_is_usable(std::FILE* stream, stream_header& header) {
  if (!read_stream_header(stream, header)) {
    std::fputs("Error reading .zk7 header.\n", stderr);
    return false;
  }
  if (!has_zk7_magic(header)) {
    std::fputs("The input file format is invalid (not .zk7)\n", stderr);
    return false;
  }
  return true;
}

}  // namespace

std::int16_t decode() {
  stream_header header{};
  if (!header_is_usable(in_file, header)) return 0;
  bity reader;
  reader.attach(in_file, "r");
  window_size = header.window_size;
  if (window_size > max_window_size) {
    std::printf("DCT window size = %d greater than 256\n - format not supported.\n", static_cast<int>(window_size));
    return 0;
  }

  const std::uint16_t n = window_size;
  // syg has two spare elements behind the block.
  block_buffer<fixed> syg(static_cast<std::size_t>(n) + 2, "syg");
  if (!syg) return 0;
  block_buffer<fixed> wDCT(n, "wDCT");  // the running coefficients, zero-filled
  if (!wDCT) return 0;
  block_buffer<fixed> wDCT1(n, "wDCT1");
  if (!wDCT1) return 0;
  block_buffer<std::int16_t> wejDCT(n, "wejDCT");
  if (!wejDCT) return 0;
  const block_dct transform(n);

  const wavh output{1, 8, header.sample_count, 0, header.sample_rate};  // 8-bit mono
  writewavh(out_file, output);
  std::fputs("Samples generated:\n", stdout);
  progress_counter progress(n);
  std::uint32_t written = 0;

  // Rows are read one block ahead: the row whose reading ran into the end of
  // the stream is the one that is dropped.
  decode_block(reader, wejDCT.data());
  while (!reader.at_end()) {
    progress.show(written);
    accumulate(wejDCT.data(), wDCT.data(), n);
    decode_block(reader, wejDCT.data());
    // The inverse reads a copy; it leaves its input as it was.
    std::memcpy(wDCT1.data(), wDCT.data(), n * sizeof(fixed));
    if (!transform.ok()) {
      std::fputs("No memory for cos[].\n", stderr);
      return 0;
    }
    transform.inverse(wDCT1.data(), syg.data());
    written += write_samples(syg.data(), n, header.sample_count - written);
  }
  progress_counter::show_final(written);
  write_silence(header.sample_count - written);

  return 1;
}

}  // namespace zovik
