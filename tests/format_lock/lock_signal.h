// The input of the whole-stream locks, in integer arithmetic only, so that
// reference_model.py (lock_signal, lock_wave) makes exactly the same file.
#pragma once

#include <cstdint>
#include <vector>

#include "support/test_support.h"

namespace zovik::format_lock {

// 8-bit samples that call for every kind of token: in turn every 600
// samples, 100 of silence (runs and end tokens), 200 of a triangle wave of
// period 40 (28 to 228), 100 of a full-scale square wave of period 50 (its
// jumps need values beyond 0 to 255, sent as escaped large values) and 200 of
// noise from a linear congruential generator (literals of every size).
inline std::vector<int> lock_signal(std::size_t count, std::uint32_t seed) {
  std::vector<int> samples;
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t phase = i % 600;
    const int t = int(i % 40);
    if (phase < 100) {
      samples.push_back(128);
    } else if (phase < 300) {
      samples.push_back(t < 20 ? 28 + 10 * t : 428 - 10 * t);
    } else if (phase < 400) {
      samples.push_back((i / 25) % 2 ? 255 : 0);
    } else {
      state = state * 1103515245u + 12345u;
      samples.push_back(int((state >> 16) & 0xff));
    }
  }
  return samples;
}

// lock_signal(count, seed = n) as a WAVE file: 8-bit mono, or 16-bit stereo
// with two different channels whose folding to 8 bits truncates toward zero.
inline testing::bytes lock_wave(std::uint16_t n, std::size_t count, std::uint32_t rate, bool stereo16) {
  const std::vector<int> samples = lock_signal(count, n);
  if (!stereo16) return testing::pcm_wave(samples, rate, 1, 8);
  std::vector<int> frames;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    frames.push_back((samples[i] - 128) * 255 + int(i * 37 % 256) - 128);
    frames.push_back((samples[i] - 128) * 200);
  }
  return testing::pcm_wave(frames, rate, 2, 16);
}

}  // namespace zovik::format_lock
