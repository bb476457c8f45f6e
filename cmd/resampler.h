// Changing the sample rate of a mono level stream with libsoxr, in pieces:
// memory stays fixed by the piece size, whatever the length of the sound
// and whatever the ratio of the rates. The levels made come out in pieces
// of at most `largest_piece` levels, so that a high ratio never makes one
// piece of input into a piece of output too large to hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct soxr;

namespace zovik::command {

// Below this rate a sound is not resampled: the few bytes of a tiny or
// damaged file declaring a rate of a few Hz would become millions of
// levels, and no real recording is made that slowly (8000 Hz is the
// lowest in common use).
constexpr std::uint32_t lowest_resampled_rate = 1000;

// Throws conversion_error saying why a sound at `from_rate` cannot be
// resampled.
void check_resampling_source(std::uint32_t from_rate);

class resampler {
 public:
  static constexpr std::size_t largest_piece = 16384;
  // Each piece of levels made, in order.
  using piece_sink = std::function<void(const float* levels, std::size_t count)>;

  // Throws conversion_error for a source rate check_resampling_source
  // refuses or rates that libsoxr refuses.
  resampler(std::uint32_t from_rate, std::uint32_t to_rate);
  ~resampler();
  resampler(const resampler&) = delete;
  resampler& operator=(const resampler&) = delete;

  // Takes `count` levels and hands on the levels ready so far.
  void process(const float* levels, std::size_t count, const piece_sink& take);
  // After the last piece: hands on the levels still held.
  void drain(const piece_sink& take);

 private:
  soxr* state_ = nullptr;
  // Input levels given to libsoxr at once: at most a piece's worth of output.
  std::size_t input_piece_;
  std::vector<float> piece_;
};

}  // namespace zovik::command
