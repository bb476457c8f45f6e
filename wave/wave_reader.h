// Reading a RIFF WAVE file of PCM samples as a stream of unsigned 8-bit mono
// values: stereo frames are folded and wide samples reduced while reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_stream.h"
#include "wave/stored_samples.h"
#include "wave/wavh.h"

namespace zovik {

// Result codes of readwavh.
enum : std::int16_t {
  wav_ok = 0,
  wav_read_failed = 1,
  wav_not_riff = 2,
  wav_not_wave = 3,
  wav_no_fmt = 4,
  wav_not_pcm = 5,
  wav_no_data = 6,
  wav_unsupported = 7,
};

// Checks the header of the file whose first byte is the source's next one.
// On wav_ok fills `header` and leaves the source at the first sample frame;
// on any other code `header` is untouched. The data chunk is found through
// the source's tell and seek: a source without positions gives
// wav_read_failed once the format tag has been checked.
std::int16_t readwavh(byte_source& source, wavh& header);

// The sample frames behind a header that readwavh accepted, as 8-bit values.
// The source is read in chunks of many frames; the reader owns no heap memory,
// and its buffers make it too large for a small thread's stack.
class wave_sample_reader {
 public:
  wave_sample_reader(byte_source& source, const wavh& header);

  // Gives up to `count` values, one per frame, and returns how many. Fewer
  // than asked means the end: the source ended or failed (source.failed()
  // tells which), a frame cut short there is dropped, and every later call
  // gives 0. The data length is not counted against: whatever follows the
  // data chunk comes out as samples too.
  std::size_t read(std::uint8_t* samples, std::size_t count);

 private:
  // A multiple of every frame size (1, 2 and 4 bytes), so a full buffer never
  // ends inside a frame; large, since each read of the source costs a call
  // to the system where most sources are files.
  static constexpr std::size_t buffer_size = 1 << 16;

  std::size_t whole_frames_buffered() const { return (end_ - at_) / frame_size_; }
  bool refill();
  // Reduces `frames` whole frames at the buffer's read position.
  void convert(std::size_t frames, std::uint8_t* values);

  byte_source& source_;
  std::size_t frame_size_;
  stored_encoding encoding_;
  unsigned channels_;
  std::uint8_t buffer_[buffer_size];
  // The buffer's samples in memory form: as many bytes, since a stored
  // byte stays a byte and a stored word a word.
  std::int16_t unpacked_[buffer_size / sizeof(std::int16_t)];
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace zovik
