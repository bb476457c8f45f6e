// The encoder handle and the one-call encoder.
#include <cstdlib>
#include <cstring>
#include <new>

#include "api_status.h"
#include "callback_streams.h"
#include "codec/sample_encoder.h"
#include "common/window.h"
#include "zovik.h"

struct zovik_encoder {
  zovik_encoder(std::uint16_t rate, std::uint16_t n, std::uint32_t expected, zovik_write_fn write, void* user)
      : sink(write, user), coder(rate, n, expected, sink) {}

  zovik::callback_sink sink;
  zovik::sample_encoder coder;
  bool finished = false;
};

namespace {

bool valid_settings(unsigned sample_rate, unsigned window_size) {
  return sample_rate <= 0xffff && zovik::is_valid_window_size(window_size);
}

// The samples fed so far may not go past what a header can declare.
bool fits(const zovik_encoder& encoder, size_t more) {
  return more <= zovik::sample_encoder::unknown_length - encoder.coder.samples_fed();
}

struct growing_buffer {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};

int append(void* user, const unsigned char* bytes, size_t count) {
  if (count == 0) return 0;
  auto& buffer = *static_cast<growing_buffer*>(user);
  if (count > buffer.capacity - buffer.size) {
    size_t capacity = buffer.capacity ? buffer.capacity : 4096;
    while (capacity - buffer.size < count) {
      if (capacity > SIZE_MAX / 2) return -1;
      capacity *= 2;
    }
    void* grown = std::realloc(buffer.bytes, capacity);
    if (!grown) return -1;
    buffer.bytes = static_cast<unsigned char*>(grown);
    buffer.capacity = capacity;
  }
  std::memcpy(buffer.bytes + buffer.size, bytes, count);
  buffer.size += count;
  return 0;
}

}  // namespace

extern "C" {

zovik_encoder* zovik_encoder_create(unsigned sample_rate, unsigned window_size, uint32_t expected_samples,
                                    zovik_write_fn write, void* user, int* error) {
  if (!write || !valid_settings(sample_rate, window_size)) {
    zovik::report_status(error, ZOVIK_ERR_ARGUMENT);
    return nullptr;
  }
  auto* encoder = new (std::nothrow) zovik_encoder(static_cast<std::uint16_t>(sample_rate),
                                                   static_cast<std::uint16_t>(window_size), expected_samples, write, user);
  if (!encoder || !encoder->coder.ok()) {
    delete encoder;
    zovik::report_status(error, ZOVIK_ERR_NO_MEMORY);
    return nullptr;
  }
  if (!encoder->coder.start()) {
    delete encoder;
    zovik::report_status(error, ZOVIK_ERR_WRITE);
    return nullptr;
  }
  zovik::report_status(error, ZOVIK_OK);
  return encoder;
}

int zovik_encoder_feed(zovik_encoder* encoder, const unsigned char* samples, size_t count) {
  if (!encoder || (!samples && count > 0)) return ZOVIK_ERR_ARGUMENT;
  if (encoder->finished) return ZOVIK_ERR_FINISHED;
  if (encoder->coder.failed()) return ZOVIK_ERR_WRITE;
  if (!fits(*encoder, count)) return ZOVIK_ERR_TOO_LONG;
  encoder->coder.feed(samples, count);
  return encoder->coder.failed() ? ZOVIK_ERR_WRITE : ZOVIK_OK;
}

int zovik_encoder_finish(zovik_encoder* encoder, unsigned char header[ZOVIK_HEADER_SIZE]) {
  if (!encoder) return ZOVIK_ERR_ARGUMENT;
  if (encoder->finished) return ZOVIK_ERR_FINISHED;
  encoder->finished = true;
  if (!encoder->coder.finish()) return ZOVIK_ERR_WRITE;
  if (header) {
    const zovik::stream_header_bytes bytes = zovik::pack(encoder->coder.final_header());
    std::memcpy(header, bytes.data(), bytes.size());
  }
  return ZOVIK_OK;
}

void zovik_encoder_destroy(zovik_encoder* encoder) { delete encoder; }

int zovik_encode(const unsigned char* samples, size_t count, unsigned sample_rate, unsigned window_size,
                 unsigned char** zk7, size_t* zk7_size) {
  if (!zk7 || !zk7_size || (!samples && count > 0)) return ZOVIK_ERR_ARGUMENT;
  if (count > zovik::sample_encoder::unknown_length) return ZOVIK_ERR_TOO_LONG;
  growing_buffer buffer;
  int status = ZOVIK_OK;
  zovik_encoder* encoder =
      zovik_encoder_create(sample_rate, window_size, static_cast<uint32_t>(count), append, &buffer, &status);
  if (encoder) {
    status = zovik_encoder_feed(encoder, samples, count);
    if (status == ZOVIK_OK) status = zovik_encoder_finish(encoder, nullptr);
    zovik_encoder_destroy(encoder);
  }
  if (status != ZOVIK_OK) {
    std::free(buffer.bytes);
    return status;
  }
  *zk7 = buffer.bytes;
  *zk7_size = buffer.size;
  return ZOVIK_OK;
}

}  // extern "C"
