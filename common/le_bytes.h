// Little-endian fields of RIFF headers, read from and put into byte arrays
// one byte at a time so the host's byte order never matters.
#pragma once

#include <cstdint>

namespace zovik {

constexpr std::uint16_t get_u16le(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

constexpr std::uint32_t get_u32le(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

constexpr void put_u16le(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void put_u32le(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  at[2] = static_cast<std::uint8_t>(value >> 16);
  at[3] = static_cast<std::uint8_t>(value >> 24);
}

// Puts a 4-byte chunk identifier such as "RIFF", without its terminator.
constexpr void put_tag(std::uint8_t* at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(tag[i]);
}

// Compares a 4-byte chunk identifier such as "RIFF" without a terminator.
constexpr bool is_tag(const std::uint8_t* at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i)
    if (at[i] != static_cast<std::uint8_t>(tag[i])) return false;
  return true;
}

}  // namespace zovik
