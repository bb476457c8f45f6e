// Version, status texts, memory, and reading a stream's header.
#include <cstdlib>
#include <cstring>

#include "api_status.h"
#include "codec/stream_decoder.h"
#include "codec/stream_header.h"
#include "common/window.h"
#include "zovik.h"

// The public header repeats these limits as plain constants for C callers. If they drifted from
// the core's, the header copies between caller arrays and core arrays would have the wrong size,
// so a difference stops the build.
static_assert(ZOVIK_HEADER_SIZE == zovik::stream_header_size);
static_assert(ZOVIK_MAX_WINDOW == zovik::max_window_size);

namespace {

// Where zovik_check sends the samples it has no use for.
class discard final : public zovik::byte_sink {
 public:
  // Reports success, so that the decoder carries on to the end of the stream.
  bool write(const std::uint8_t*, std::size_t) override { return true; }
};

}  // namespace

extern "C" {

const char* zovik_version(void) { return ZOVIK_VERSION_STRING; }

// Returns string literals, which the caller must not free. A number outside the list still gets a
// text, never null.
const char* zovik_strerror(int status) {
  switch (status) {
    case ZOVIK_OK: return "success";
    case ZOVIK_ENDS_EARLY: return "stream ends before its last declared block";
    case ZOVIK_ERR_ARGUMENT: return "invalid argument";
    case ZOVIK_ERR_NO_MEMORY: return "out of memory";
    case ZOVIK_ERR_SHORT_HEADER: return "stream shorter than a .zk7 header";
    case ZOVIK_ERR_NOT_ZK7: return "not a .zk7 stream";
    case ZOVIK_ERR_BAD_WINDOW: return "window size in the header outside 1 to 256";
    case ZOVIK_ERR_BAD_WAVE: return "not a RIFF WAVE file";
    case ZOVIK_ERR_WAVE_NO_FMT: return "the WAVE file has no fmt chunk";
    case ZOVIK_ERR_WAVE_DATA_FIRST: return "the data chunk comes before the fmt chunk";
    case ZOVIK_ERR_WAVE_NO_DATA: return "the WAVE file has no data chunk";
    case ZOVIK_ERR_WAVE_CUT: return "the WAVE file ends inside a chunk before its data";
    case ZOVIK_ERR_WAVE_BAD_FMT: return "the fmt chunk is too short for its format or declares no channels";
    case ZOVIK_ERR_WAVE_ENCODING: return "the WAVE file holds neither PCM nor float samples";
    case ZOVIK_ERR_WAVE_PCM_SIZE: return "PCM samples of a size outside 1 to 32 bits";
    case ZOVIK_ERR_WAVE_FLOAT_SIZE: return "float samples of a size other than 32 or 64 bits";
    case ZOVIK_ERR_READ: return "read failed";
    case ZOVIK_ERR_WRITE: return "write failed";
    case ZOVIK_ERR_FINISHED: return "already finished";
    case ZOVIK_ERR_TOO_LONG: return "more samples than a stream can declare";
    case ZOVIK_ERR_INTERNAL: return "internal failure of the library";
    default: return "unknown status";
  }
}

// Releases the buffers handed out by the one-call encoders and decoder. A program should use this
// and not its own free, which may belong to another C runtime. Null is allowed.
void zovik_free(void* memory) { std::free(memory); }

int zovik_read_info(const unsigned char* bytes, size_t size, zovik_info* info) {
  zovik::clear_output(info);
  if (!info || (!bytes && size > 0)) return ZOVIK_ERR_ARGUMENT;
  // More bytes than a header are fine: only the first ZOVIK_HEADER_SIZE are read, so a caller can
  // pass the start of a stream or all of it.
  if (size < ZOVIK_HEADER_SIZE) return ZOVIK_ERR_SHORT_HEADER;
  zovik::stream_header_bytes raw;
  std::memcpy(raw.data(), bytes, raw.size());
  const zovik::stream_header header = zovik::unpack(raw);
  // A header is reported only if the core accepts it, so the fields handed out below have passed
  // the core's check.
  if (const zovik::codec_status refusal = zovik::check_stream_header(header); refusal != zovik::codec_status::ok)
    return zovik::api_status(refusal);
  *info = {header.sample_rate, header.sample_count, header.window_size};
  return ZOVIK_OK;
}

// Decodes the whole stream and throws the samples away. A stream that is valid but stops short
// gives ZOVIK_ENDS_EARLY, and `blocks` then still holds the number decoded; after any other
// failure it is 0. `blocks` may be null.
int zovik_check(const unsigned char* zk7, size_t size, uint64_t* blocks) {
  if (blocks) *blocks = 0;
  if (!zk7 && size > 0) return ZOVIK_ERR_ARGUMENT;
  return zovik::guarded([&]() -> int {
    // Decoding is the one exact way to find where the blocks end.
    discard nowhere;
    zovik::stream_decoder decoder;
    zovik::codec_status status = decoder.feed(zk7, size, nowhere);
    // The stream is complete in memory, so a single feed is enough, and finishing is tried only if
    // that feed went well.
    if (status == zovik::codec_status::ok) status = decoder.finish(nowhere);
    if (status != zovik::codec_status::ok) return zovik::api_status(status);
    if (blocks) *blocks = decoder.blocks_decoded();
    return decoder.held_every_sample() ? ZOVIK_OK : ZOVIK_ENDS_EARLY;
  });
}

}  // extern "C"
