// Reading WAVE files through callbacks or from memory.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "api_status.h"
#include "callback_streams.h"
#include "wave/wave_reader.h"
#include "zovik.h"

struct zovik_wave_reader {
  zovik_wave_reader(zovik_read_fn read, zovik_seek_fn seek, void* user) : source(read, seek, user) {}

  zovik::callback_source source;
  zovik::wavh header{};
  std::optional<zovik::wave_sample_reader> samples;
};

namespace {

zovik_wave_info info_of(const zovik::wavh& header) {
  return {header.sample_rate, header.channels, header.bits_per_sample, header.sample_count};
}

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

int seek_memory(void* user, uint64_t position) {
  auto& view = *static_cast<memory_view*>(user);
  if (position > view.size) return -1;
  view.at = static_cast<size_t>(position);
  return 0;
}

}  // namespace

extern "C" {

zovik_wave_reader* zovik_wave_open(zovik_read_fn read, zovik_seek_fn seek, void* user, zovik_wave_info* info,
                                   int* error) {
  if (!read) {
    zovik::report_status(error, ZOVIK_ERR_ARGUMENT);
    return nullptr;
  }
  auto* reader = new (std::nothrow) zovik_wave_reader(read, seek, user);
  if (!reader) {
    zovik::report_status(error, ZOVIK_ERR_NO_MEMORY);
    return nullptr;
  }
  if (zovik::readwavh(reader->source, reader->header) != zovik::wav_ok) {
    const int status = reader->source.failed() ? ZOVIK_ERR_READ : ZOVIK_ERR_BAD_WAVE;
    delete reader;
    zovik::report_status(error, status);
    return nullptr;
  }
  reader->samples.emplace(reader->source, reader->header);
  if (info) *info = info_of(reader->header);
  zovik::report_status(error, ZOVIK_OK);
  return reader;
}

int zovik_wave_read(zovik_wave_reader* reader, unsigned char* samples, size_t capacity, size_t* got) {
  if (!reader || !got || (!samples && capacity > 0)) return ZOVIK_ERR_ARGUMENT;
  *got = reader->samples->read(samples, capacity);
  return reader->source.failed() ? ZOVIK_ERR_READ : ZOVIK_OK;
}

void zovik_wave_close(zovik_wave_reader* reader) { delete reader; }

int zovik_wave_read_all(const unsigned char* wave, size_t size, unsigned char** samples, size_t* count,
                        zovik_wave_info* info) {
  if (!samples || !count || (!wave && size > 0)) return ZOVIK_ERR_ARGUMENT;
  memory_view view{wave, size, 0};
  int status = ZOVIK_OK;
  zovik_wave_info found;
  zovik_wave_reader* reader = zovik_wave_open(read_memory, seek_memory, &view, &found, &status);
  if (!reader) return status;
  // Every frame left in the buffer becomes one sample at most.
  const size_t most = size - view.at;
  auto* output = static_cast<unsigned char*>(std::malloc(most > 0 ? most : 1));
  size_t got = 0;
  if (!output) {
    status = ZOVIK_ERR_NO_MEMORY;
  } else {
    status = zovik_wave_read(reader, output, most, &got);
  }
  zovik_wave_close(reader);
  if (status != ZOVIK_OK) {
    std::free(output);
    return status;
  }
  *samples = output;
  *count = got;
  if (info) *info = found;
  return ZOVIK_OK;
}

}  // extern "C"
