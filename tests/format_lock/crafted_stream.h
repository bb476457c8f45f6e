// Streams built bit by bit for the format lock, decoded by the decoder
// program, so that every expected sample can be worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_support.h"

namespace zovik::format_lock {

// The 18-byte header: "KVTzk7", reserved 0, rate 8000, the sample count, N,
// reserved 0 (little-endian).
inline testing::bytes zk7_header(std::uint32_t count, std::uint16_t n) {
  testing::bytes header = {'K', 'V', 'T', 'z', 'k', '7', 0, 0, 0x40, 0x1f};
  for (int i = 0; i < 4; ++i) header.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
  header.push_back(static_cast<std::uint8_t>(n & 0xff));
  header.push_back(static_cast<std::uint8_t>(n >> 8));
  header.push_back(0);
  header.push_back(0);
  return header;
}

inline std::string repeated(const std::string& bits, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += bits;
  return all;
}

// Decodes the stream with zovik402 and returns the samples it wrote.
inline testing::bytes decoded_samples(const testing::bytes& zk7) {
  testing::temp_dir dir;
  testing::write_file(dir / "in.zk7", zk7);
  const auto run = testing::run_program(testing::program_path("zovik402"), {"d", "in.zk7", "out.wav"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  return testing::wave_samples(testing::read_file(dir / "out.wav"));
}

// The same for header + bits (the last byte completed with 0 bits).
inline testing::bytes decoded_samples(std::uint16_t n, std::uint32_t count, const std::string& bits) {
  testing::bytes zk7 = zk7_header(count, n);
  const testing::bytes body = testing::from_bits(bits);
  zk7.insert(zk7.end(), body.begin(), body.end());
  return decoded_samples(zk7);
}

}  // namespace zovik::format_lock
