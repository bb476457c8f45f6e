// Reading WAVE streams through callbacks or from memory, and the header of
// a decoded file.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "api_samples.h"
#include "api_status.h"
#include "callback_streams.h"
#include "wave/mono_fold.h"
#include "wave/wave_writer.h"
#include "zovik.h"

static_assert(ZOVIK_WAVE_HEADER_SIZE == zovik::wave_header_size);

struct zovik_wave_reader {
  zovik_wave_reader(zovik_read_fn read, void* user) : source(read, user) {}

  // The reader goes through the stream in order.
  zovik::callback_source source;
  zovik::wave_stream_reader reader{source};
  // Frames in memory form on their way to codec samples.
  std::vector<unsigned char> frames;
};

namespace {

// Frames converted at a time, whatever the channel count, so a file that
// declares thousands of channels needs little more memory than a mono one.
constexpr std::size_t samples_per_piece = 16384;

struct memory_view {
  const unsigned char* bytes;
  size_t size;
  size_t at;
};

long read_memory(void* user, unsigned char* into, size_t capacity) {
  auto& view = *static_cast<memory_view*>(user);
  size_t taken = view.size - view.at < capacity ? view.size - view.at : capacity;
  if (taken > static_cast<size_t>(LONG_MAX)) taken = static_cast<size_t>(LONG_MAX);
  if (taken > 0) std::memcpy(into, view.bytes + view.at, taken);
  view.at += taken;
  return static_cast<long>(taken);
}

zovik_wave_info info_of(const zovik::wave_stream_format& format) {
  const std::uint32_t samples =
      format.frames ? static_cast<std::uint32_t>(*format.frames) : ZOVIK_UNKNOWN_LENGTH;
  return {format.sample_rate, format.channels, format.bits_per_sample, samples};
}

// What a refused stream tells: nothing, or the fmt chunk whose sample size
// was refused, so that a program can say which size it was.
zovik_wave_info info_of_refused(const zovik::wave_stream_format& format, int status) {
  if (status != ZOVIK_ERR_WAVE_PCM_SIZE && status != ZOVIK_ERR_WAVE_FLOAT_SIZE) return {};
  return {format.sample_rate, format.channels, format.bits_per_sample, 0};
}

// Opens `handle` over its source; on a refusal the info is filled as the
// header promises and the status returned.
int open_reader(zovik_wave_reader& handle, zovik_wave_info* info) {
  const int status = zovik::api_status(handle.reader.open());
  const zovik::wave_stream_format& format = handle.reader.format();
  if (info) *info = status == ZOVIK_OK ? info_of(format) : info_of_refused(format, status);
  return status;
}

// A failed source shows once every frame that arrived has been handed out.
int read_outcome(const zovik_wave_reader& handle, size_t got) {
  return got == 0 && handle.reader.failed() ? ZOVIK_ERR_READ : ZOVIK_OK;
}

int read_codec_samples(zovik_wave_reader& handle, unsigned char* samples, size_t capacity, size_t& got) {
  const zovik::wave_stream_format& format = handle.reader.format();
  const zovik::sample_format form = zovik::unpacked_format(format.encoding);
  const size_t per_piece = format.channels < samples_per_piece ? samples_per_piece / format.channels : 1;
  handle.frames.resize(per_piece * format.channels * zovik::sample_size(form));
  got = 0;
  while (got < capacity) {
    const size_t wanted = capacity - got < per_piece ? capacity - got : per_piece;
    const size_t read = handle.reader.read(handle.frames.data(), wanted);
    zovik::fold_to_codec(handle.frames.data(), read, format.channels, form, samples + got);
    got += read;
    if (read < wanted) break;
  }
  return read_outcome(handle, got);
}

// Runs a read that may run out of memory for its buffers; *got is 0 unless
// it succeeds.
template <typename Read>
int guarded_read(size_t* got, Read read) {
  *got = 0;
  return zovik::guarded([&]() -> int {
    size_t given = 0;
    const int status = read(given);
    if (status == ZOVIK_OK) *got = given;
    return status;
  });
}

// Every frame left in the buffer becomes one sample at most.
int read_all_samples(memory_view& view, unsigned char** samples, size_t* count, zovik_wave_info* info) {
  zovik_wave_reader handle(read_memory, &view);
  int status = open_reader(handle, info);
  if (status != ZOVIK_OK) return status;
  const size_t most = (view.size - view.at) / handle.reader.format().frame_size();
  auto* output = static_cast<unsigned char*>(std::malloc(most > 0 ? most : 1));
  if (!output) return ZOVIK_ERR_NO_MEMORY;
  size_t got = 0;
  status = guarded_read(&got, [&](size_t& given) { return read_codec_samples(handle, output, most, given); });
  if (status != ZOVIK_OK) {
    std::free(output);
    return status;
  }
  *samples = output;
  *count = got;
  // In memory the end of a data chunk of unknown length is known.
  if (info && info->samples == ZOVIK_UNKNOWN_LENGTH)
    info->samples = got < ZOVIK_UNKNOWN_LENGTH ? static_cast<uint32_t>(got) : ZOVIK_UNKNOWN_LENGTH;
  return ZOVIK_OK;
}

}  // namespace

extern "C" {

zovik_wave_reader* zovik_wave_open(zovik_read_fn read, zovik_seek_fn, void* user, zovik_wave_info* info,
                                   int* error) {
  if (info) *info = {};
  if (!read) {
    zovik::report_status(error, ZOVIK_ERR_ARGUMENT);
    return nullptr;
  }
  return zovik::guarded_handle(error, [&]() -> zovik_wave_reader* {
    std::unique_ptr<zovik_wave_reader> handle(new (std::nothrow) zovik_wave_reader(read, user));
    if (!handle) {
      zovik::report_status(error, ZOVIK_ERR_NO_MEMORY);
      return nullptr;
    }
    const int status = open_reader(*handle, info);
    zovik::report_status(error, status);
    return status == ZOVIK_OK ? handle.release() : nullptr;
  });
}

int zovik_wave_read(zovik_wave_reader* reader, unsigned char* samples, size_t capacity, size_t* got) {
  if (got) *got = 0;
  if (!reader || !got || (!samples && capacity > 0)) return ZOVIK_ERR_ARGUMENT;
  return guarded_read(got, [&](size_t& given) { return read_codec_samples(*reader, samples, capacity, given); });
}

int zovik_wave_sample_format(const zovik_wave_reader* reader) {
  return reader ? zovik::api_format(zovik::unpacked_format(reader->reader.format().encoding)) : 0;
}

int zovik_wave_read_frames(zovik_wave_reader* reader, void* frames, size_t capacity, size_t* got) {
  if (got) *got = 0;
  if (!reader || !got || (!frames && capacity > 0)) return ZOVIK_ERR_ARGUMENT;
  return guarded_read(got, [&](size_t& given) {
    given = reader->reader.read(frames, capacity);
    return read_outcome(*reader, given);
  });
}

void zovik_wave_close(zovik_wave_reader* reader) { delete reader; }

int zovik_wave_read_all(const unsigned char* wave, size_t size, unsigned char** samples, size_t* count,
                        zovik_wave_info* info) {
  if (samples) *samples = nullptr;
  if (count) *count = 0;
  if (info) *info = {};
  if (!samples || !count || (!wave && size > 0)) return ZOVIK_ERR_ARGUMENT;
  memory_view view{wave, size, 0};
  return zovik::guarded([&]() -> int { return read_all_samples(view, samples, count, info); });
}

int zovik_wave_header(unsigned sample_rate, uint32_t samples, unsigned char header[ZOVIK_WAVE_HEADER_SIZE]) {
  if (!header) return ZOVIK_ERR_ARGUMENT;
  zovik::fill_wave_header(zovik::wavh{1, 8, samples, samples, sample_rate}, header);
  return ZOVIK_OK;
}

}  // extern "C"
