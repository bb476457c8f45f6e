#include "cmd/audio_input.h"

#include <cstring>
#include <vector>

#include "cmd/input_stream.h"
#include "cmd/sndfile_input.h"
#include "cmd/wave_input.h"

namespace zovik::command {

std::unique_ptr<audio_input> open_audio_input(const std::string& name) {
  auto stream = std::make_unique<input_stream>(name);
  // What is read while telling the format, for libsndfile to see again when
  // the input is a pipe.
  std::vector<std::uint8_t> consumed;
  stream->record_into(&consumed);
  std::uint8_t preamble[12];
  const std::size_t got = stream->read(preamble, sizeof preamble);
  if (got == sizeof preamble && std::memcmp(preamble, "RIFF", 4) == 0 && std::memcmp(preamble + 8, "WAVE", 4) == 0) {
    if (auto wave = open_wave_input(stream)) return wave;
  }
  stream->record_into(nullptr);
  return open_sndfile_input(std::move(stream), consumed);
}

}  // namespace zovik::command
