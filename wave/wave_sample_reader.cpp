// The sample frames of a WAVE file as 8-bit mono values: 1 to 8 bits are
// bytes, 9 to 16 bits words, one or two channels, all reduced by the one
// rule of mono_fold. Samples of fewer than 8 or 16 bits are taken as the
// whole byte or word, not rescaled.
#include "wave/mono_fold.h"
#include "wave/wave_reader.h"

namespace zovik {

wave_sample_reader::wave_sample_reader(byte_source& source, const wavh& header) : source_(source) {
  const bool wide = header.bits_per_sample > wave_byte_sample_bits;
  encoding_ = wide ? stored_encoding::signed16 : stored_encoding::unsigned8;
  channels_ = header.channels;
  frame_size_ = channels_ * wave_bytes_per_sample(header.bits_per_sample);
}

void wave_sample_reader::convert(std::size_t frames, std::uint8_t* values) {
  unpack_samples(encoding_, buffer_ + at_, frames * channels_, unpacked_);
  fold_to_codec(unpacked_, frames, channels_, unpacked_format(encoding_), values);
}

std::size_t wave_sample_reader::read(std::uint8_t* samples, std::size_t count) {
  std::size_t given = 0;
  while (given < count && (whole_frames_buffered() > 0 || refill())) {
    const std::size_t wanted = count - given;
    const std::size_t frames = whole_frames_buffered() < wanted ? whole_frames_buffered() : wanted;
    convert(frames, samples + given);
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
