// Samples as a WAVE file stores them (little-endian, 1 to 8 bytes each)
// moved into the in-memory forms the reduction takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/sample_format.h"

namespace zovik {

enum class stored_encoding : std::uint8_t { unsigned8, signed16, signed24, signed32, float32, float64 };

// Bytes of one stored sample.
constexpr std::size_t stored_size(stored_encoding encoding) {
  switch (encoding) {
    case stored_encoding::unsigned8: return 1;
    case stored_encoding::signed16: return 2;
    case stored_encoding::signed24: return 3;
    case stored_encoding::signed32: return 4;
    case stored_encoding::float32: return 4;
    case stored_encoding::float64: return 8;
  }
  return 1;
}

// The form a stored sample is given in: 24-bit samples go to the top bits of
// a 32-bit integer, every other encoding to its own type.
constexpr sample_format unpacked_format(stored_encoding encoding) {
  switch (encoding) {
    case stored_encoding::unsigned8: return sample_format::unsigned8;
    case stored_encoding::signed16: return sample_format::signed16;
    case stored_encoding::signed24:
    case stored_encoding::signed32: return sample_format::signed32;
    case stored_encoding::float32: return sample_format::float32;
    case stored_encoding::float64: return sample_format::float64;
  }
  return sample_format::unsigned8;
}

// Moves `count` stored samples at `bytes` into `samples`, an array of
// unpacked_format(encoding)'s type.
void unpack_samples(stored_encoding encoding, const std::uint8_t* bytes, std::size_t count, void* samples);

}  // namespace zovik
