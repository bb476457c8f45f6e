// RIFF WAVE files read by the command itself, in order (so from pipes too):
// chunks of any kind before and after the data are skipped, a data length
// of 0 or 0xFFFFFFFF (left by a writer that could not seek back) means "to
// the end of the input", and the samples may be PCM of 1 to 32 bits or
// 32- and 64-bit float, plain or in the extensible format.
#pragma once

#include <memory>

#include "cmd/audio_input.h"
#include "cmd/input_stream.h"

namespace zovik::command {

// Reads the header of the WAVE file `stream` is at, just behind its 12-byte
// RIFF/WAVE preamble. Returns null when the fmt chunk names an encoding read
// elsewhere (compressed formats, for libsndfile); throws conversion_error
// when the file is not a readable WAVE file.
std::unique_ptr<audio_input> open_wave_input(std::unique_ptr<input_stream>& stream);

}  // namespace zovik::command
