// Memory the push decoder holds, whatever the size of the pieces it is fed.
#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "child_process.h"
#include "codec/codec_harness.h"
#include "codec/stream_decoder.h"

namespace zovik::testing {
namespace {

// Bytes the allocator has handed out and not had back, the large mappings
// included.
std::size_t bytes_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Drops the samples, noting the most memory in use while they come out,
// which is while the decoder works through the piece.
class peak_watching_sink final : public byte_sink {
 public:
  bool write(const std::uint8_t*, std::size_t count) override {
    written += count;
    peak = std::max(peak, bytes_in_use());
    return true;
  }
  std::size_t written = 0;
  std::size_t peak = 0;
};

// A 4 MB piece: the decoder's own state (tables, a batch of blocks, the
// bit reader's chunk) and the bytes of an unfinished block come to a few
// hundred kilobytes at most; a copy of the piece would add its 4 MB.
TEST(BoundedMemory, APushDecoderFedOneLargePieceKeepsNoCopyOfIt) {
  if (sanitized_build) GTEST_SKIP() << "the sanitizers' allocator does not report what it holds";
  constexpr std::size_t piece_size = 4 << 20;
  constexpr std::size_t most_held = 1 << 20;
  bytes stream = zk7_header(8000, 0xFFFFFFFFu, 256);
  const bytes noise = test_noise(piece_size);
  stream.insert(stream.end(), noise.begin(), noise.end());
  peak_watching_sink out;
  stream_decoder decoder;
  const std::size_t before = bytes_in_use();
  ASSERT_EQ(decoder.feed(stream.data(), stream.size(), out), codec_status::ok);
  ASSERT_GT(out.written, 0u);
  EXPECT_LT(out.peak - before, most_held);
  EXPECT_LT(bytes_in_use() - before, most_held);
}

}  // namespace
}  // namespace zovik::testing
