// The forms in which frames of interleaved samples reach the reduction to
// the codec's 8-bit mono samples: arrays of one C type each, in the host's
// byte order, as a program holds them in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zovik {

enum class sample_format : std::uint8_t {
  unsigned8,  // std::uint8_t, 128 the midpoint
  signed16,   // std::int16_t
  signed32,   // std::int32_t, full scale at 2^31 (narrower samples in its top bits)
  float32,    // float, full scale at 1.0
  float64,    // double, full scale at 1.0
};

constexpr std::size_t sample_size(sample_format format) {
  switch (format) {
    case sample_format::unsigned8: return 1;
    case sample_format::signed16: return 2;
    case sample_format::signed32: return 4;
    case sample_format::float32: return 4;
    case sample_format::float64: return 8;
  }
  return 1;
}

}  // namespace zovik
