// The four size classes of a large value, one that has no codeword of its
// own. After the escape and the bits 1, 1 come the class number in 2 bits and
// the field in the class width.
#pragma once

#include <cstdint>

namespace zovik {

struct size_class {
  // The differences d = v - 128 the encoder puts in this class; it takes the
  // first class whose range holds d.
  std::int32_t lowest_d;
  std::int32_t highest_d;
  std::int16_t width;         // bits of the field
  std::int32_t field_offset;  // encoder: field = d + field_offset
  // Decoder: v = field - decoder_bias, so that v = d + 128 again. Class 3's
  // 15-bit field would reach up to v = 127, a part the encoder never uses:
  // that class carries negative differences only.
  std::int16_t decoder_bias;
};

inline constexpr int size_class_bits = 2;
inline constexpr size_class size_classes[4] = {
    {-256, 255, 9, 256, 128},
    {-512, 511, 10, 512, 384},
    {-4096, 4095, 13, 4096, 3968},
    {-32768, -4097, 15, 32768, 32640},
};

static_assert([] {
  for (const size_class& c : size_classes) {
    if (c.field_offset - c.decoder_bias != 128) return false;
    if (c.highest_d + c.field_offset >= (std::int32_t{1} << c.width)) return false;
    if (c.lowest_d + c.field_offset < 0) return false;
  }
  return true;
}());

// A difference outside every class is sent as the nearest one a class holds.
// The encoder's own blocks never carry one; this keeps any input defined.
inline constexpr std::int32_t largest_sent_d = 4095;
inline constexpr std::int32_t smallest_sent_d = -32768;

}  // namespace zovik
