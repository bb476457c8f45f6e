// Runs the encoder and the decoder in process on byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zovik::testing {

struct codec_run {
  std::int16_t result = -1;  // 1 when the codec reported success, else 0
  bytes output;              // everything written to the output
  std::string out;           // standard output
  std::string err;           // standard error
};

codec_run run_encode(const bytes& wave, std::uint16_t window);
codec_run run_decode(const bytes& zk7);

// The .zk7 header, written out field by field.
bytes zk7_header(std::uint16_t rate, std::uint32_t count, std::uint16_t window, std::uint16_t reserved_a = 0,
                 std::uint16_t reserved_b = 0);

// An 8-bit mono WAVE file at 8000 Hz holding `samples`.
bytes mono8(const bytes& samples);

// Test signals as 8-bit samples: a slowly beating tone, which compresses
// well, and a linear congruential sequence, which hardly compresses.
bytes test_tone(std::size_t count);
bytes test_noise(std::size_t count, std::uint32_t seed = 12345);

// Signals at 8000 Hz for measuring quality: a 440 Hz sine, a chirp from 50
// Hz upward, white noise, and a voice-like signal (at `rate` Hz).
bytes sine(std::size_t count);
bytes chirp(std::size_t count);
bytes white_noise(std::size_t count);
bytes voiced(std::size_t count, double rate = 8000);

// One sentence of speech from espeak-ng as its WAVE file (16-bit mono) and
// as the 8-bit samples the reader folds it to; false when espeak-ng is not
// installed.
bool speech(bytes& wave, bytes& folded);

// The progress text for counts shown during a run and the final count.
std::string progress_text(const std::string& title, const std::vector<long>& shown, long last);

}  // namespace zovik::testing
