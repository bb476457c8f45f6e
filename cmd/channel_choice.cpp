/*
 * Wraps an input so that its reader sees one channel as a mono sound. Whole interleaved frames are
 * read into a piece and the wanted sample of each is copied out by byte position, so one loop
 * serves every sample form.
 */
#include "cmd/channel_choice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmd/conversion_error.h"

namespace zovik::command {

namespace {

// Samples read at a time from the input, whatever its channel count, so
// that a file declaring a thousand channels costs what a mono one does.
constexpr std::size_t samples_per_piece = 16384;

class channel_input : public audio_input {
 public:
  // Members initialize in declaration order, each from those before it. Six channels of 16-bit
  // samples give 16384 / 6 = 2730 frames a piece, or 32760 bytes; above 16384 channels a piece is
  // still one frame.
  channel_input(std::unique_ptr<audio_input> input, unsigned index)
      : input_(std::move(input)),
        index_(index),
        width_(sample_bytes(input_->format().sample_format)),
        frames_per_piece_(std::max<std::size_t>(1, samples_per_piece / input_->format().channels)),
        piece_(frames_per_piece_ * input_->format().channels * width_) {
    format_ = input_->format();
    format_.channels = 1;
  }

  std::size_t read(void* samples, std::size_t frames) override {
    auto* out = static_cast<unsigned char*>(samples);
    const std::size_t stride = input_->format().channels * width_;
    std::size_t given = 0;
    while (given < frames) {
      const std::size_t got = input_->read(piece_.data(), std::min(frames - given, frames_per_piece_));
      // With six 16-bit channels and index_ 3, frame 2 is taken from byte 2 * 12 + 3 * 2 = 30.
      for (std::size_t i = 0; i < got; ++i)
        std::memcpy(out + (given + i) * width_, piece_.data() + i * stride + index_ * width_, width_);
      given += got;
      // A short read is not taken for the end; only an empty one is.
      if (got == 0) break;
    }
    return given;
  }

  bool can_rewind() const override { return input_->can_rewind(); }
  void rewind() override { input_->rewind(); }

 private:
  const std::unique_ptr<audio_input> input_;
  const unsigned index_;
  const std::size_t width_;
  const std::size_t frames_per_piece_;
  std::vector<unsigned char> piece_;
};

}  // namespace

std::unique_ptr<audio_input> pick_channel(std::unique_ptr<audio_input> input, unsigned channel) {
  const unsigned channels = input->format().channels;
  // Also turns away an input of no channels, by which the constructor would divide.
  if (channel < 1 || channel > channels)
    throw conversion_error("--channel " + std::to_string(channel) +
                           " asks for a channel the file does not have (it has " + std::to_string(channels) +
                           (channels == 1 ? " channel)" : " channels)"));
  return std::make_unique<channel_input>(std::move(input), channel - 1);
}

}  // namespace zovik::command
