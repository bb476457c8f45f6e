// Changing the sample rate of a mono level stream with libsoxr, in pieces:
// memory stays fixed by the piece size, whatever the length of the sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

namespace zovik::command {

class resampler {
 public:
  // Throws conversion_error when libsoxr refuses the rates.
  resampler(std::uint32_t from_rate, std::uint32_t to_rate);
  ~resampler();
  resampler(const resampler&) = delete;
  resampler& operator=(const resampler&) = delete;

  // Takes `count` levels and replaces `out` with the levels ready so far.
  void process(const float* levels, std::size_t count, std::vector<float>& out);
  // After the last piece: replaces `out` with the levels still held.
  void drain(std::vector<float>& out);

 private:
  soxr* state_ = nullptr;
  double ratio_;
};

}  // namespace zovik::command
