// The digest of the format lock: 64-bit FNV-1a, over bytes as they lie in a
// file and over 32-bit values as their little-endian bytes. reference_model.py
// computes the same digest (fnv1a64) for every expected value.
#pragma once

#include <cstdint>
#include <vector>

namespace zovik::format_lock {

class fnv1a64 {
 public:
  void add_byte(std::uint8_t byte) { hash_ = (hash_ ^ byte) * 0x100000001b3ull; }
  void add_le32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) add_byte(static_cast<std::uint8_t>(bits >> shift));
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

inline std::uint64_t digest_of(const std::vector<std::uint8_t>& bytes) {
  fnv1a64 hash;
  for (std::uint8_t byte : bytes) hash.add_byte(byte);
  return hash.value();
}

inline std::uint64_t digest_of(const std::vector<std::int32_t>& values) {
  fnv1a64 hash;
  for (std::int32_t value : values) hash.add_le32(value);
  return hash.value();
}

}  // namespace zovik::format_lock
