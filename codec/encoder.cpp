#include "codec/encoder.h"

#include <memory>
#include <new>

#include "codec/block_encoder.h"
#include "codec/stream_header.h"
#include "coding/bit_writer.h"
#include "wave/wave_reader.h"

namespace zovik {

namespace {

stream_header header_for(const wavh& input, std::uint16_t n) {
  stream_header header{};
  header.magic = zk7_magic;
  header.sample_rate = static_cast<std::uint16_t>(input.sample_rate & 0xffff);
  header.sample_count = input.sample_count;
  header.window_size = n;
  return header;
}

}  // namespace

encode_outcome encode(byte_source& in, byte_sink& out, std::uint16_t n, progress_listener& progress) {
  encode_outcome outcome;
  wavh input{};
  if (readwavh(in, input) != wav_ok) return {codec_status::bad_wave_header};
  outcome.declared_frames = input.sample_count;

  // The coder's buffers are a few batches of blocks: too large for a small
  // thread stack, so they live on the heap.
  const std::unique_ptr<block_encoder> coder(new (std::nothrow) block_encoder(n));
  if (!coder) return {codec_status::no_memory};
  if (!write_stream_header(out, header_for(input, n))) return {codec_status::header_write_failed};

  wave_sample_reader reader(in, input);
  // The writer hands its bytes to the sink only from its first full chunk or
  // flush on, so they follow the header.
  bit_writer writer(out);
  progress.started(n);
  std::uint8_t samples[block_encoder::batch_blocks * max_window_size];
  while (const std::size_t got = reader.read(samples, coder->batch_samples())) {
    // The cosine table is first needed by the first block.
    if (!coder->ok()) return {codec_status::no_memory_cos};
    coder->encode(samples, got, writer, progress);
    outcome.frames_read += got;
  }
  writer.flush();
  progress.finished(coder->samples_coded());
  return outcome;
}

}  // namespace zovik
