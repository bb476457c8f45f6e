// A sound to encode, whatever file it came from: its rate, channels and
// length, and its frames as integer levels of one of two kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zovik::command {

// How the levels of a source are to be reduced to 8 bits. Unsigned bytes
// (0..255, 128 the midpoint) come from samples of 1 to 8 bits; everything
// wider arrives as signed 16-bit words (-32768..32767): the top 16 bits of
// 17- to 32-bit samples, floats scaled by 32768 and clipped.
enum class level_kind { bytes, words };

struct audio_format {
  std::uint32_t sample_rate = 0;
  unsigned channels = 0;
  level_kind kind = level_kind::words;
  // The frames the file declares, when it declares any. Reading stops there.
  std::optional<std::uint64_t> frames;
};

class audio_input {
 public:
  virtual ~audio_input() = default;
  const audio_format& format() const { return format_; }
  // Up to `frames` frames into `levels`, channels interleaved; fewer only at
  // the end. Throws conversion_error on a read error.
  virtual std::size_t read(std::int32_t* levels, std::size_t frames) = 0;
  // True when the input can be read a second time (not a pipe).
  virtual bool can_rewind() const = 0;
  virtual void rewind() = 0;

 protected:
  audio_format format_;
};

// Opens `name` ("-": standard input). WAVE files are read here; every other
// format goes through libsndfile. Throws conversion_error saying why a file
// cannot be read.
std::unique_ptr<audio_input> open_audio_input(const std::string& name);

}  // namespace zovik::command
