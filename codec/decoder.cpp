#include "codec/decoder.h"

#include <memory>
#include <new>

#include "codec/block_decoder.h"
#include "codec/stream_header.h"
#include "coding/bit_reader.h"
#include "wave/wave_writer.h"

namespace zovik {

namespace {

codec_status check_header(byte_source& in, stream_header& header) {
  if (!read_stream_header(in, header)) return codec_status::header_read_failed;
  return check_stream_header(header);
}

}  // namespace

decode_outcome decode(byte_source& in, byte_sink& out, progress_listener& progress) {
  stream_header header{};
  decode_outcome outcome;
  outcome.status = check_header(in, header);
  if (outcome.status == codec_status::header_read_failed) return outcome;
  outcome.window_size = header.window_size;
  if (outcome.status != codec_status::ok) return outcome;

  // The batch buffers are too large for a small thread stack.
  const std::unique_ptr<block_decoder> coder(new (std::nothrow) block_decoder(header.window_size, header.sample_count));
  if (!coder) return {codec_status::no_memory, header.window_size};

  const wavh output{1, 8, header.sample_count, 0, header.sample_rate};  // 8-bit mono
  writewavh(out, output);
  progress.started(header.window_size);
  bit_reader reader(in);  // reads nothing before the first block
  while (coder->decode(reader, out, progress)) {
  }
  if (coder->failed()) return {codec_status::no_memory_cos, header.window_size};
  progress.finished(coder->samples_written());
  coder->pad(out);
  return outcome;
}

}  // namespace zovik
