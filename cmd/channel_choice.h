// One channel of an input taken alone (--channel N), for recordings whose
// voice is in one channel of many: averaging six channels of which one
// holds the voice leaves a sixth of its level.
#pragma once

#include <memory>

#include "cmd/audio_input.h"

namespace zovik::command {

// `input` as a mono input of its channel `channel`, counted from 1. Throws
// conversion_error when the input has no such channel.
std::unique_ptr<audio_input> pick_channel(std::unique_ptr<audio_input> input, unsigned channel);

}  // namespace zovik::command
