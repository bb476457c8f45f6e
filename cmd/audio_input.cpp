/*
 * Picks the reader for an input: a stated raw layout goes straight to libsndfile, otherwise the
 * WAVE reader looks first and libsndfile takes what it declines.
 */
#include "cmd/audio_input.h"

#include <vector>

#include "cmd/input_stream.h"
#include "cmd/sndfile_input.h"
#include "cmd/spool_file.h"
#include "cmd/wave_input.h"
#include "lib/zovik.h"

namespace zovik::command {

std::size_t sample_bytes(int sample_format) {
  switch (sample_format) {
    case ZOVIK_SAMPLE_S16: return sizeof(std::int16_t);
    case ZOVIK_SAMPLE_S32: return sizeof(std::int32_t);
    case ZOVIK_SAMPLE_FLOAT: return sizeof(float);
    case ZOVIK_SAMPLE_DOUBLE: return sizeof(double);
    default: return sizeof(std::uint8_t);
  }
}

std::unique_ptr<audio_input> open_audio_input(const std::string& name, const input_request& request) {
  auto stream = std::make_unique<input_stream>(name);
  // Comes before any read, so that the held copy starts at the first byte.
  if (request.read_twice) hold_whole(*stream);
  if (request.raw) return open_sndfile_input(std::move(stream), {}, request.raw);
  // What is read while telling the format, for libsndfile to see again when
  // the input is a pipe.
  std::vector<std::uint8_t> consumed;
  stream->record_into(&consumed);
  if (auto wave = open_wave_input(stream)) return wave;
  // Recording ends here, so that consumed holds the bytes of the WAVE attempt and nothing
  // libsndfile reads itself.
  stream->record_into(nullptr);
  return open_sndfile_input(std::move(stream), consumed);
}

}  // namespace zovik::command
