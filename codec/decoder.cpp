#include "codec/decoder.h"

#include "codec/stream_decoder.h"
#include "common/byte_stream.h"
#include "wave/wave_writer.h"

namespace zovik {

namespace {

// The header's verdict, once the decoder has had the first bytes of the
// file: header_read_failed when the file holds fewer than a header.
codec_status take_header(byte_source& in, stream_decoder& decoder, byte_sink& out) {
  stream_header_bytes header;
  const std::size_t got = read_fully(in, header.data(), header.size());
  const codec_status status = decoder.feed(header.data(), got, out);
  if (status == codec_status::ok && !decoder.has_header()) return codec_status::header_read_failed;
  return status;
}

}  // namespace

decode_outcome decode(byte_source& in, byte_sink& out, progress_listener& progress) {
  // The blocks are pulled straight from the file: a run shows each count
  // as soon as the bytes of its block have arrived.
  stream_decoder decoder(&progress, &in);
  const codec_status header_status = take_header(in, decoder, out);
  if (header_status == codec_status::header_read_failed) return {header_status, 0};
  const stream_header& header = decoder.header();
  if (header_status != codec_status::ok) return {header_status, header.window_size};

  const wavh output{1, 8, header.sample_count, 0, header.sample_rate};  // 8-bit mono
  writewavh(out, output);
  progress.started(header.window_size);
  return {decoder.finish(out), header.window_size};
}

}  // namespace zovik
