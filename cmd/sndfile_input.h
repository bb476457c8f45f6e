// Every other format libsndfile reads (FLAC, AIFF, Ogg Vorbis and Opus,
// compressed WAVE, ...), through libsndfile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cmd/audio_input.h"
#include "cmd/input_stream.h"
#include "cmd/raw_input.h"

namespace zovik::command {

// `stream` is the input, of which the bytes in `consumed` have been read
// already. A pipe is first copied to a temporary file, since libsndfile
// needs to seek in most formats. Throws conversion_error when libsndfile
// does not know the format. With a `raw` layout the bytes are headerless
// samples of that layout, read through libsndfile's raw mode.
std::unique_ptr<audio_input> open_sndfile_input(std::unique_ptr<input_stream> stream,
                                                const std::vector<std::uint8_t>& consumed,
                                                const std::optional<raw_layout>& raw = std::nullopt);

}  // namespace zovik::command
