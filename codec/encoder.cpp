#include "codec/encoder.h"

#include <memory>
#include <new>

#include "codec/sample_encoder.h"
#include "wave/wave_reader.h"

namespace zovik {

encode_outcome encode(byte_source& in, byte_sink& out, std::uint16_t n, progress_listener& progress) {
  wavh input{};
  if (readwavh(in, input) != wav_ok) return {codec_status::bad_wave_header};

  // The coder's buffers are a few batches of blocks, and the reader's hold
  // many: too large for a small thread stack, so they live on the heap.
  const auto rate = static_cast<std::uint16_t>(input.sample_rate & 0xffff);
  const std::unique_ptr<sample_encoder> coder(new (std::nothrow)
                                                  sample_encoder(rate, n, input.sample_count, out, &progress));
  const std::unique_ptr<wave_sample_reader> reader(new (std::nothrow) wave_sample_reader(in, input));
  if (!coder || !reader) return {codec_status::no_memory};
  if (!coder->start()) return {codec_status::header_write_failed};

  encode_outcome outcome;
  outcome.declared_frames = input.sample_count;
  progress.started(n);
  std::uint8_t samples[block_encoder::batch_blocks * max_window_size];
  while (const std::size_t got = reader->read(samples, sizeof samples)) {
    // The cosine table is first needed by the first block.
    if (!coder->ok()) return {codec_status::no_memory_cos};
    coder->feed(samples, got);
    outcome.frames_read += got;
  }
  coder->finish();
  progress.finished(coder->samples_coded());
  return outcome;
}

}  // namespace zovik
