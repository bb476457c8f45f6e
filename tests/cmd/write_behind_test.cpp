// The decoder's samples written behind its parse, on a thread of their own:
// the file must get every byte once, in order, however the pieces fall
// across the buffers, and a refused write must end the writing.
#include "cmd/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zovik::testing {
namespace {

using command::write_behind;

std::vector<std::uint8_t> numbered_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // Not periodic in any buffer size, so that a buffer written twice or
  // out of turn shows.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
  return bytes;
}

TEST(write_behind, EveryByteReachesTheFileOnceAndInOrder) {
  // Pieces smaller than a buffer, of its size and around it, and far
  // larger than all the buffers together.
  const std::size_t pieces[] = {1, 7, 4096, 131071, 131072, 131073, 300000, 1 << 20, 3};
  std::size_t total = 0;
  for (const std::size_t piece : pieces) total += piece;
  const std::vector<std::uint8_t> input = numbered_bytes(total);
  std::vector<std::uint8_t> file;
  {
    write_behind behind([&](const std::uint8_t* bytes, std::size_t count) {
      file.insert(file.end(), bytes, bytes + count);
      return true;
    });
    std::size_t at = 0;
    for (const std::size_t piece : pieces) {
      EXPECT_TRUE(behind.write(input.data() + at, piece));
      at += piece;
    }
    EXPECT_TRUE(behind.finish());
  }
  EXPECT_EQ(file, input);
}

TEST(write_behind, ARefusedWriteEndsTheWritingAndIsReported) {
  const std::vector<std::uint8_t> input = numbered_bytes(std::size_t{4} << 20);
  std::vector<std::uint8_t> file;
  int accepted = 0, after_refusal = 0;
  bool refused = false;
  write_behind behind([&](const std::uint8_t* bytes, std::size_t count) {
    if (refused) ++after_refusal;
    if (accepted == 2) return !(refused = true);
    ++accepted;
    file.insert(file.end(), bytes, bytes + count);
    return true;
  });
  bool all_taken = true;
  for (std::size_t at = 0; at < input.size() && all_taken; at += 65536)
    all_taken = behind.write(input.data() + at, 65536);
  // 4 MiB is more than the buffers hold, so the refusal is met on the way.
  EXPECT_FALSE(all_taken);
  EXPECT_FALSE(behind.finish());
  EXPECT_TRUE(refused);
  EXPECT_EQ(after_refusal, 0);
  ASSERT_LE(file.size(), input.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), input.begin()));
}

}  // namespace
}  // namespace zovik::testing
