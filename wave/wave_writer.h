// Writing the canonical 44-byte header of a PCM RIFF WAVE file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_stream.h"
#include "wave/wavh.h"

namespace zovik {

// The header's size: fmt chunk of 16 bytes, data chunk directly behind it.
inline constexpr std::size_t wave_header_size = 44;

// What writewavh gives for a record outside the supported formats.
inline constexpr std::int16_t wav_bad_record = -1;

// The header for `header`, whose channels and bits per sample the caller
// has checked, into the wave_header_size bytes at `out`.
void fill_wave_header(const wavh& header, std::uint8_t* out);

// Writes the header for `header` to the sink as one write. Returns 1 when it
// was written, 0 when the write failed, and wav_bad_record, having written
// nothing, for channels or bits per sample outside the supported formats.
// Prints nothing and never ends the process.
std::int16_t writewavh(byte_sink& sink, const wavh& header);

}  // namespace zovik
