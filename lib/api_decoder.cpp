// The decoder handle and the one-call decoders.
#include <cstdlib>
#include <new>

#include "api_status.h"
#include "callback_streams.h"
#include "codec/stream_decoder.h"
#include "growing_buffer.h"
#include "zovik.h"

// The handle behind the C interface. The coder does not keep the sink but is given it with each
// call, and the sink remembers whether the caller's callback ever failed.
struct zovik_decoder {
  zovik_decoder(zovik_write_fn write, void* user) : sink(write, user) {}

  zovik::callback_sink sink;
  zovik::stream_decoder coder;
  // Set by the first finish whether or not it succeeds; from then on feeding, finishing and
  // setting threads are refused.
  bool finished = false;
  // Set only when finishing returned ZOVIK_OK. zovik_decoder_result gives no counts without it.
  bool finished_well = false;
  // Set when an exception cut a call short; every later call gives it.
  int fault = ZOVIK_OK;
};

namespace {

// A failed callback comes first, as the coder's own status does not tell the caller that its write
// function was the cause.
int outcome(const zovik_decoder& decoder, zovik::codec_status status) {
  if (decoder.sink.failed()) return ZOVIK_ERR_WRITE;
  return zovik::api_status(status);
}

// Collects the samples in a buffer that grows with them, never beyond the
// declared count, which the decoder never exceeds.
class buffer_sink final : public zovik::byte_sink {
 public:
  explicit buffer_sink(std::uint32_t declared) : buffer_(declared) {}
  // A false return tells the decoder that the write failed; zovik_decode then asks the buffer
  // whether memory was the reason.
  bool write(const std::uint8_t* from, std::size_t count) override { return buffer_.append(from, count); }
  zovik::growing_buffer& buffer() { return buffer_; }

 private:
  zovik::growing_buffer buffer_;
};

}  // namespace

extern "C" {

zovik_decoder* zovik_decoder_create(zovik_write_fn write, void* user, int* error) {
  if (!write) {
    zovik::report_status(error, ZOVIK_ERR_ARGUMENT);
    return nullptr;
  }
  return zovik::guarded_handle(error, [&] {
    // The nothrow form gives null instead of an exception, so a lack of memory can be reported as
    // its own status.
    auto* decoder = new (std::nothrow) zovik_decoder(write, user);
    zovik::report_status(error, decoder ? ZOVIK_OK : ZOVIK_ERR_NO_MEMORY);
    return decoder;
  });
}

// Decodes as much as the bytes fed so far allow and hands the samples to the callback during the
// call. An exception leaves its status in `fault`, because the coder may have stopped halfway and
// must not be entered again.
int zovik_decoder_feed(zovik_decoder* decoder, const unsigned char* bytes, size_t count) {
  if (!decoder || (!bytes && count > 0)) return ZOVIK_ERR_ARGUMENT;
  if (decoder->finished) return ZOVIK_ERR_FINISHED;
  if (decoder->fault != ZOVIK_OK) return decoder->fault;
  return zovik::guarded([&]() -> int { return outcome(*decoder, decoder->coder.feed(bytes, count, decoder->sink)); },
                        &decoder->fault);
}

int zovik_decoder_finish(zovik_decoder* decoder) {
  if (!decoder) return ZOVIK_ERR_ARGUMENT;
  if (decoder->finished) return ZOVIK_ERR_FINISHED;
  // Set before the work, so that a second call gets ZOVIK_ERR_FINISHED even if this one fails.
  decoder->finished = true;
  if (decoder->fault != ZOVIK_OK) return decoder->fault;
  // No fault needs to be stored here: with `finished` set, no later call enters the coder to
  // decode.
  const int status = zovik::guarded([&]() -> int { return outcome(*decoder, decoder->coder.finish(decoder->sink)); });
  decoder->finished_well = status == ZOVIK_OK;
  return status;
}

// ZOVIK_ENDS_EARLY is a usable result: the stream decoded without an error but held fewer samples
// than declared, and both counts are filled in. Either output may be null.
int zovik_decoder_result(const zovik_decoder* decoder, uint64_t* samples, uint64_t* blocks) {
  if (samples) *samples = 0;
  if (blocks) *blocks = 0;
  if (!decoder || !decoder->finished_well) return ZOVIK_ERR_ARGUMENT;
  if (samples) *samples = decoder->coder.samples_decoded();
  if (blocks) *blocks = decoder->coder.blocks_decoded();
  return decoder->coder.held_every_sample() ? ZOVIK_OK : ZOVIK_ENDS_EARLY;
}

int zovik_decoder_info(const zovik_decoder* decoder, zovik_info* info) {
  zovik::clear_output(info);
  if (!decoder || !info) return ZOVIK_ERR_ARGUMENT;
  // The header is known as soon as enough bytes were fed, so this can be asked before the decoder
  // is finished.
  if (!decoder->coder.has_header()) return ZOVIK_ERR_SHORT_HEADER;
  const zovik::stream_header& header = decoder->coder.header();
  *info = {header.sample_rate, header.sample_count, header.window_size};
  return ZOVIK_OK;
}

int zovik_decoder_set_threads(zovik_decoder* decoder, unsigned threads) {
  if (!decoder) return ZOVIK_ERR_ARGUMENT;
  if (decoder->finished) return ZOVIK_ERR_FINISHED;
  if (decoder->fault != ZOVIK_OK) return decoder->fault;
  return zovik::guarded([&]() -> int {
    decoder->coder.set_threads(zovik::thread_count(threads), decoder->sink);
    // The coder is given the sink because changing the threads may write samples. The fixed ok
    // status leaves a failed callback as the one error to report.
    return outcome(*decoder, zovik::codec_status::ok);
  });
}

void zovik_decoder_destroy(zovik_decoder* decoder) { delete decoder; }

// Pulls pieces from `read` until it returns 0 for the end or a negative number for a failure.
// zovik_decoder_result is not consulted, and `info` carries the sample count that the header
// declares, not the number decoded.
int zovik_decode_stream(zovik_read_fn read, void* read_user, zovik_write_fn write, void* write_user,
                        zovik_info* info) {
  zovik::clear_output(info);
  if (!read || !write) return ZOVIK_ERR_ARGUMENT;
  int status = ZOVIK_OK;
  zovik_decoder* decoder = zovik_decoder_create(write, write_user, &status);
  if (!decoder) return status;
  unsigned char piece[16384];
  for (;;) {
    const long got = read(read_user, piece, sizeof piece);
    if (got < 0) {
      status = ZOVIK_ERR_READ;
      break;
    }
    if (got == 0) {
      status = zovik_decoder_finish(decoder);
      break;
    }
    // A callback that claims more than it was offered is cut down to the piece: 20000 counts as
    // 16384, so the decoder never reads past the array.
    const size_t taken = static_cast<unsigned long>(got) < sizeof piece ? static_cast<size_t>(got) : sizeof piece;
    status = zovik_decoder_feed(decoder, piece, taken);
    if (status != ZOVIK_OK) break;
  }
  // `info` is filled only on success and must be read before the handle is destroyed.
  if (info && status == ZOVIK_OK) zovik_decoder_info(decoder, info);
  zovik_decoder_destroy(decoder);
  return status;
}

int zovik_decode(const unsigned char* zk7, size_t size, unsigned char** samples, size_t* count, zovik_info* info) {
  zovik::clear_output(samples, count);
  zovik::clear_output(info);
  if (!samples || !count || (!zk7 && size > 0)) return ZOVIK_ERR_ARGUMENT;
  zovik_info declared;
  // The header is checked first because its sample count sets the limit of the buffer below.
  const int header_status = zovik_read_info(zk7, size, &declared);
  if (header_status != ZOVIK_OK) return header_status;
  // The buffer follows the samples decoded, not the header's claim, so no
  // memory is taken for samples before they exist.
  buffer_sink sink(declared.samples);
  const int result = zovik::guarded([&]() -> int {
    zovik::stream_decoder decoder;
    zovik::codec_status status = decoder.feed(zk7, size, sink);
    if (status == zovik::codec_status::ok) status = decoder.finish(sink);
    // The decoder sees a lack of memory merely as a failed write, so the buffer is asked first.
    return sink.buffer().out_of_memory() ? ZOVIK_ERR_NO_MEMORY : zovik::api_status(status);
  });
  if (result != ZOVIK_OK) return result;
  // Taken before release() gives the buffer's memory away to the caller, who frees it with
  // zovik_free.
  const size_t decoded = sink.buffer().size();
  *samples = sink.buffer().release();
  // Nothing was released to the caller, so `count` keeps the cleared value from the start.
  if (!*samples) return ZOVIK_ERR_NO_MEMORY;
  *count = decoded;
  if (info) *info = declared;
  return ZOVIK_OK;
}

}  // extern "C"
