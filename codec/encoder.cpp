#include "codec/encoder.h"

#include <cstdio>

#include "codec/block_buffer.h"
#include "codec/quantise.h"
#include "codec/stream_header.h"
#include "coding/bit_writer.h"
#include "coding/block_coding.h"
#include "frontend/file_streams.h"
#include "frontend/program_state.h"
#include "transform/block_dct.h"
#include "wave/wave_reader.h"

namespace zovik {

namespace {

// An 8-bit sample as a fixed value from -1 to just under 1.
fixed map_sample(std::int16_t sample) {
  return fixed(static_cast<std::int32_t>(sample - sample_offset)) / fixed(static_cast<std::int32_t>(sample_scale));
}

// Fills the block from the input. Returns false, touching nothing, when the
// input has no sample left; a partly filled last block is completed with
// silence.
std::uint16_t read_block(wave_sample_reader& reader, fixed* block, std::uint16_t n) {
  std::uint8_t samples[max_window_size];
  const auto got = static_cast<std::uint16_t>(reader.read(samples, n));
  if (got == 0) return 0;
  for (std::uint16_t i = 0; i < got; ++i) block[i] = map_sample(samples[i]);
  for (std::uint16_t i = got; i < n; ++i) block[i] = fixed(0);
  return got;
}

stream_header header_for(const wavh& input, std::uint16_t n) {
  stream_header header{};
  header.magic = zk7_magic;
  header.sample_rate = static_cast<std::uint16_t>(input.sample_rate & 0xffff);
  header.sample_count = input.sample_count;
  header.window_size = n;
  return header;
}

}  // namespace

encode_outcome encode(std::FILE* in, std::FILE* out, std::uint16_t n, progress_listener& progress) {
  encode_outcome outcome;
  wavh input{};
  file_source source(in);
  if (readwavh(source, input) != wav_ok) {
    outcome.status = codec_status::bad_wave_header;
    return outcome;
  }
  outcome.declared_frames = input.sample_count;
  wave_sample_reader reader(source, input);
  window_size = n;  // program-wide state; the core no longer reads it
  // The writer hands its first bytes to the sink only once its buffer fills
  // or it is flushed, so the header written straight to `out` below comes
  // first.
  file_sink sink(out);
  bit_writer writer(sink);

  block_buffer<fixed> syg(n);
  if (!syg) return {codec_status::no_memory_syg};
  block_buffer<fixed> wDCT(n);
  if (!wDCT) return {codec_status::no_memory_wdct};
  block_buffer<fixed> wDCT1(n);  // the running reconstruction, zero-filled
  if (!wDCT1) return {codec_status::no_memory_wdct1};
  block_buffer<std::int16_t> wyjDCT(n);
  if (!wyjDCT) return {codec_status::no_memory_wyjdct};

  if (!write_stream_header(out, header_for(input, n))) return {codec_status::header_write_failed};
  progress.started(n);
  std::uint32_t processed = 0;
  const block_dct transform(n);

  while (const std::uint16_t got = read_block(reader, syg.data(), n)) {
    if (!transform.ok()) return {codec_status::transform_failed};
    transform.forward(syg.data(), wDCT.data());
    for (std::uint16_t i = 0; i < n; ++i) wyjDCT[i] = quantise(wDCT[i], wDCT1[i]);
    encode_block(writer, wyjDCT.data(), n);
    outcome.frames_read += got;
    // Whole blocks are counted, the silence that completes the last included.
    processed += n;
    progress.advanced(processed);
  }
  progress.finished(processed);
  return outcome;
}

}  // namespace zovik
