// A sound to encode, whatever file it came from: its rate, channels and
// length, and its frames in one of libzovik's sample forms, for its
// conversion to codec samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cmd/raw_input.h"

namespace zovik::command {

struct audio_format {
  std::uint32_t sample_rate = 0;
  unsigned channels = 0;
  // A ZOVIK_SAMPLE_ form: bytes for samples of 1 to 8 bits, so that they
  // average as bytes; 16-bit words, 32-bit integers or floats for the rest.
  int sample_format = 0;
  // The frames the file declares, when it declares any. Reading stops there.
  std::optional<std::uint64_t> frames;
};

class audio_input {
 public:
  virtual ~audio_input() = default;
  const audio_format& format() const { return format_; }
  // Up to `frames` frames into `samples`, an array of the sample form's type
  // with room for frames * channels samples; fewer only at the end. Throws
  // conversion_error on a read error.
  virtual std::size_t read(void* samples, std::size_t frames) = 0;
  // True when the input can be read a second time (not a pipe).
  virtual bool can_rewind() const = 0;
  virtual void rewind() = 0;

 protected:
  audio_format format_;
};

// Bytes of one sample of a ZOVIK_SAMPLE_ form.
std::size_t sample_bytes(int sample_format);

// How an input is to be opened: as headerless samples of a stated layout,
// and whether it will be read twice (a pipe is then held in a temporary
// file first).
struct input_request {
  std::optional<raw_layout> raw;
  bool read_twice = false;
};

// Opens `name` ("-": standard input). WAVE files are read here; every other
// format goes through libsndfile. Throws conversion_error saying why a file
// cannot be read.
std::unique_ptr<audio_input> open_audio_input(const std::string& name, const input_request& request = {});

}  // namespace zovik::command
