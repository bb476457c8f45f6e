// RIFF WAVE files, read by libzovik's WAVE reader over the command's input
// stream, in order (so from pipes too).
#pragma once

#include <memory>

#include "cmd/audio_input.h"
#include "cmd/input_stream.h"

namespace zovik::command {

// Reads the header of the WAVE file `stream` is at, taking the stream when
// it is one. Returns null, leaving the stream, when it is no RIFF WAVE file
// or one whose samples another reader decodes (compressed formats, for
// libsndfile); throws conversion_error when it is a WAVE file that cannot
// be read.
std::unique_ptr<audio_input> open_wave_input(std::unique_ptr<input_stream>& stream);

}  // namespace zovik::command
