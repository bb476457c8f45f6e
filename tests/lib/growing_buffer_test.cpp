// The buffer the one-call functions return their bytes in.
#include "growing_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<std::uint8_t> counting(std::size_t size, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// Many growths, by small and large writes, keep every byte in order.
TEST(GrowingBuffer, KeepsEveryByteThroughItsGrowths) {
  zovik::growing_buffer buffer;
  std::vector<std::uint8_t> expected;
  for (std::size_t size : {1u, 4095u, 1u, 10000u, 3u, 70000u}) {
    const std::vector<std::uint8_t> piece = counting(size, static_cast<std::uint8_t>(expected.size()));
    ASSERT_TRUE(buffer.append(piece.data(), piece.size()));
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  ASSERT_EQ(buffer.size(), expected.size());
  std::uint8_t* bytes = buffer.release();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + expected.size()), expected);
  std::free(bytes);
}

// The ceiling is met exactly, not overshot by the doubling, and a write
// beyond it is refused without being taken for a lack of memory.
TEST(GrowingBuffer, StopsAtItsCeilingWithoutCallingItNoMemory) {
  zovik::growing_buffer buffer(5000);
  const std::vector<std::uint8_t> piece = counting(4999, 7);
  ASSERT_TRUE(buffer.append(piece.data(), piece.size()));
  ASSERT_TRUE(buffer.append(piece.data(), 1));
  EXPECT_FALSE(buffer.append(piece.data(), 1));
  EXPECT_FALSE(buffer.out_of_memory());
  EXPECT_EQ(buffer.size(), 5000u);
}

// Empty contents still give a buffer the caller can free.
TEST(GrowingBuffer, EmptyContentsGiveABufferToFree) {
  zovik::growing_buffer buffer(0);
  std::uint8_t* bytes = buffer.release();
  EXPECT_NE(bytes, nullptr);
  std::free(bytes);
}

}  // namespace
