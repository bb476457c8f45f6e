/*
 * Turns little-endian stored samples into an array of one C type, in the host's byte order. One
 * switch on the encoding picks the step through the bytes and the element type written; 24-bit and
 * 32-bit integers both come out as std::int32_t, so `samples` must be an array of the matching
 * type with room for `count` elements.
 */
#include "wave/stored_samples.h"

#include <cstring>

#include "common/le_bytes.h"

namespace zovik {

namespace {

template <typename T>
void put(void* samples, std::size_t i, T value) {
  static_cast<T*>(samples)[i] = value;
}

// Bit patterns read as the float types they store; both are IEEE 754 on
// every platform the project builds for.
float float_of(std::uint32_t bits) {
  // Copying the bytes keeps the bit pattern; a cast would convert the number instead.
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
double double_of(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The sample fills the top 24 bits, so its sign bit lands in bit 31 and needs no extension: FF FF
// FF gives 0xFFFFFF00, which is -256, or -1 times 256.
std::uint32_t u24_shifted(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 8) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 24);
}

}  // namespace

void unpack_samples(stored_encoding encoding, const std::uint8_t* bytes, std::size_t count, void* samples) {
  switch (encoding) {
    case stored_encoding::unsigned8:
      if (count > 0) std::memcpy(samples, bytes, count);  // an empty buffer may have no address
      break;
    case stored_encoding::signed16:
      for (std::size_t i = 0; i < count; ++i) put(samples, i, static_cast<std::int16_t>(get_u16le(bytes + 2 * i)));
      break;
    case stored_encoding::signed24:
      for (std::size_t i = 0; i < count; ++i) put(samples, i, static_cast<std::int32_t>(u24_shifted(bytes + 3 * i)));
      break;
    case stored_encoding::signed32:
      for (std::size_t i = 0; i < count; ++i) put(samples, i, static_cast<std::int32_t>(get_u32le(bytes + 4 * i)));
      break;
    case stored_encoding::float32:
      for (std::size_t i = 0; i < count; ++i) put(samples, i, float_of(get_u32le(bytes + 4 * i)));
      break;
    case stored_encoding::float64:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = bytes + 8 * i;
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        put(samples, i, double_of(std::uint64_t{get_u32le(at)} | std::uint64_t{get_u32le(at + 4)} << 32));
      }
      break;
  }
}

}  // namespace zovik
