#include "codec/encoder.h"

#include <cstdio>

#include "codec/block_buffer.h"
#include "codec/progress.h"
#include "codec/quantise.h"
#include "codec/stream_header.h"
#include "coding/bity.h"
#include "coding/block_coding.h"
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
bool read_block(const wavh& input, fixed* block, std::uint16_t n) {
  std::int16_t samples[max_frames_at_once];
  const std::uint16_t got = read_frames(in_file, input, samples, n);
  if (got == 0) return false;
  for (std::uint16_t i = 0; i < got; ++i) block[i] = map_sample(samples[i]);
  for (std::uint16_t i = got; i < n; ++i) block[i] = fixed(0);
  return true;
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

std::int16_t encode() {
  wavh input{};
  if (readwavh(in_file, input) != wav_ok) {
    std::fputs("Bad .wav header => exiting.\n", stderr);
    return 0;
  }
  bity writer;
  writer.attach(out_file, "w");

  const std::uint16_t n = window_size;
  block_buffer<fixed> syg(n, "syg");
  if (!syg) return 0;
  block_buffer<fixed> wDCT(n, "wDCT");
  if (!wDCT) return 0;
  block_buffer<fixed> wDCT1(n, "wDCT1");  // the running reconstruction, zero-filled
  if (!wDCT1) return 0;
  block_buffer<std::int16_t> wyjDCT(n, "wyjDCT");
  if (!wyjDCT) return 0;
  const block_dct transform(n);

  if (!write_stream_header(out_file, header_for(input, n))) {
    std::fputs("Error writing output file.\n", stderr);
    return 0;
  }
  std::fputs("Samples processed:\n", stdout);
  progress_counter progress(n);
  std::uint32_t processed = 0;

  while (read_block(input, syg.data(), n)) {
    if (!transform.ok()) {
      std::fputs("No memory for cos[].\n", stderr);
      return 0;
    }
    transform.forward(syg.data(), wDCT.data());
    for (std::uint16_t i = 0; i < n; ++i) wyjDCT[i] = quantise(wDCT[i], wDCT1[i]);
    code_block(writer, wyjDCT.data());
    // Whole blocks are counted, the silence that completes the last included.
    processed += n;
    progress.show(processed);
  }
  progress_counter::show_final(processed);
  return 1;
}

}  // namespace zovik
