// RIFF WAVE streams of every common layout, read strictly in order (so
// from pipes too): chunks of any kind before and after the data are
// skipped, a data length of 0 or 0xFFFFFFFF (left by a writer that could not
// seek back) means "to the end of the stream", and the samples may be PCM of
// 1 to 32 bits or 32- and 64-bit float, plain or in the extensible format,
// in any number of channels. Reading stops at the end of the data chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_stream.h"
#include "wave/stored_samples.h"

namespace zovik {

// Why a stream is not read, in the order the header is checked.
enum class wave_refusal : std::uint8_t {
  none,
  not_wave,         // no "RIFF" ... "WAVE" preamble
  no_fmt,           // the stream ends before any fmt chunk
  data_before_fmt,  // a data chunk where the fmt chunk should have come first
  no_data,          // the stream ends behind the fmt chunk without a data chunk
  cut_chunk,        // the stream ends inside a chunk before the data
  bad_fmt,          // a fmt chunk too short for its format, or of no channels
  other_encoding,   // neither PCM nor float (compressed, say): for another reader
  pcm_size,         // PCM samples outside 1 to 32 bits
  float_size,       // float samples neither 32 nor 64 bits wide
  read_failed,      // the source reported a failure
};

struct wave_stream_format {
  std::uint32_t sample_rate = 0;
  unsigned channels = 0;
  unsigned bits_per_sample = 0;  // as the fmt chunk says
  stored_encoding encoding = stored_encoding::unsigned8;
  // The frames of the data chunk, or nothing when its length was left
  // unknown and the stream is read to its end.
  std::optional<std::uint64_t> frames;

  std::size_t frame_size() const { return std::size_t{channels} * stored_size(encoding); }
};

class wave_stream_reader {
 public:
  explicit wave_stream_reader(byte_source& source) : source_(source) {}

  // Reads the header up to the first sample frame, and not one byte
  // further. On a refusal of the sample size, format() still tells the rate,
  // channels and bits of the fmt chunk refused.
  wave_refusal open();
  const wave_stream_format& format() const { return format_; }

  // Up to `count` frames into `samples`, an array of
  // unpacked_format(format().encoding)'s type holding count * channels
  // samples. Fewer than asked means the end: the end of the data chunk, of
  // the stream or a failed read (failed() tells). A frame cut short there is
  // dropped, and every later call gives 0. Throws std::bad_alloc when its
  // buffer (64 KiB, or one frame when that is larger) cannot be had.
  std::size_t read(void* samples, std::size_t count);

  bool failed() const { return source_.failed(); }

 private:
  wave_refusal read_chunks();
  wave_refusal take_fmt(std::uint32_t size);
  // Reads through the bytes looked at ahead first; a short count is the end.
  std::size_t take_up_to(std::uint8_t* into, std::size_t count);
  bool take(std::uint8_t* into, std::size_t count) { return take_up_to(into, count) == count; }
  bool skip(std::uint64_t count);
  void skip_pad();
  std::size_t read_piece(std::uint8_t* into, std::size_t count);

  byte_source& source_;
  wave_stream_format format_;
  bool have_fmt_ = false;
  // Bytes looked at ahead of the next chunk header and not yet taken.
  std::uint8_t ahead_[8] = {};
  std::size_t ahead_at_ = 0;
  std::size_t ahead_end_ = 0;
  // Bytes of the data chunk still to come; nothing when read to the end.
  std::optional<std::uint64_t> remaining_;
  std::vector<std::uint8_t> stored_;
  bool ended_ = false;
};

}  // namespace zovik
