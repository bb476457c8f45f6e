// The sample frames of a WAVE file as 8-bit mono values, one rule per row
// of the format table: 1 to 8 bits or 9 to 16 bits, one or two channels.
#include "common/le_bytes.h"
#include "wave/wave_reader.h"

namespace zovik {

namespace {

// Both are non-negative, so the division rounds down.
std::uint8_t fold_bytes(unsigned first, unsigned second) { return static_cast<std::uint8_t>((first + second) / 2); }

// A signed 16-bit sample, least significant byte first.
std::int32_t word_at(const std::uint8_t* at) { return static_cast<std::int16_t>(get_u16le(at)); }

// The division truncates toward zero, so the 511 values from -255 to 255
// all land on the midpoint; with s in [-32768, 32767] the result is 0..255.
std::uint8_t word_to_byte(std::int32_t s) { return static_cast<std::uint8_t>(s / 256 + wave_byte_midpoint); }

// The sum needs 17 bits; halving it truncates toward zero like the division
// that follows, and brings it back into the 16-bit range.
std::uint8_t fold_words(std::int32_t s1, std::int32_t s2) { return word_to_byte((s1 + s2) / 2); }

// Samples of fewer than 8 bits are taken as the whole byte, not rescaled.
void convert_byte_mono(const std::uint8_t* bytes, std::size_t frames, std::uint8_t* values) {
  for (std::size_t i = 0; i < frames; ++i) values[i] = bytes[i];
}

void convert_byte_stereo(const std::uint8_t* bytes, std::size_t frames, std::uint8_t* values) {
  for (std::size_t i = 0; i < frames; ++i, bytes += 2) values[i] = fold_bytes(bytes[0], bytes[1]);
}

// Samples of 9 to 15 bits are taken as the whole 16-bit word, not rescaled.
void convert_word_mono(const std::uint8_t* bytes, std::size_t frames, std::uint8_t* values) {
  for (std::size_t i = 0; i < frames; ++i, bytes += 2) values[i] = word_to_byte(word_at(bytes));
}

void convert_word_stereo(const std::uint8_t* bytes, std::size_t frames, std::uint8_t* values) {
  for (std::size_t i = 0; i < frames; ++i, bytes += 4) values[i] = fold_words(word_at(bytes), word_at(bytes + 2));
}

}  // namespace

wave_sample_reader::wave_sample_reader(byte_source& source, const wavh& header) : source_(source) {
  const bool stereo = header.channels == wave_max_channels;
  const bool wide = header.bits_per_sample > wave_byte_sample_bits;
  frame_size_ = (stereo ? 2 : 1) * wave_bytes_per_sample(header.bits_per_sample);
  if (wide)
    convert_ = stereo ? convert_word_stereo : convert_word_mono;
  else
    convert_ = stereo ? convert_byte_stereo : convert_byte_mono;
}

std::size_t wave_sample_reader::read(std::uint8_t* samples, std::size_t count) {
  std::size_t given = 0;
  while (given < count && (whole_frames_buffered() > 0 || refill())) {
    const std::size_t wanted = count - given;
    const std::size_t frames = whole_frames_buffered() < wanted ? whole_frames_buffered() : wanted;
    convert_(buffer_ + at_, frames, samples + given);
    at_ += frames * frame_size_;
    given += frames;
  }
  return given;
}

// Only called when no whole frame is left. Before the end that means the
// buffer is used up, since it is only ever filled whole and holds whole
// frames; at the end, what is left is the part of a frame cut short, which
// is dropped.
bool wave_sample_reader::refill() {
  constexpr std::size_t largest_frame = wave_max_channels * wave_bytes_per_sample(wave_max_bits_per_sample);
  static_assert(buffer_size % largest_frame == 0, "a full buffer holds whole frames of every size");
  if (ended_) return false;
  end_ = read_fully(source_, buffer_, buffer_size);
  at_ = 0;
  // A short fill is the end of the data or a failed read: either way the end.
  ended_ = end_ < buffer_size;
  return end_ >= frame_size_;
}

}  // namespace zovik
