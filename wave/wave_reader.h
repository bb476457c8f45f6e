// Reading a RIFF WAVE file of PCM samples as a stream of unsigned 8-bit mono
// values: stereo frames are folded and wide samples reduced while reading.
#pragma once

#include <cstdint>
#include <cstdio>

#include "wave/sample_frames.h"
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

// Checks the header of the binary stream positioned at the file's first
// byte. On wav_ok fills `header` and leaves the stream at the first sample
// frame; on any other code `header` is untouched. Prints nothing.
std::int16_t readwavh(std::FILE* stream, wavh& header);

// `readsample` is in wave/sample_frames.h, to be inlined into the codec loops.

// The largest number of frames read_frames takes at once.
inline constexpr std::uint16_t max_frames_at_once = 256;

// Reads up to `count` (at most max_frames_at_once) frames into `values`
// exactly as that many readsample calls would, with one block transfer
// instead of a call per byte. Returns how many frames came before the first
// one that could not be read whole; the values behind them are left as they
// were.
std::uint16_t read_frames(std::FILE* stream, const wavh& header, std::int16_t* values, std::uint16_t count);

// A constant one-line text (code page 852) for a readwavh result code.
const char* wav_error_text(std::int16_t code);

}  // namespace zovik
