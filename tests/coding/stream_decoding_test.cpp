// Streams of blocks read as the decoder reads them: one block ahead, the
// block whose bits ran past the last byte dropped. Whatever the reader
// fetches ahead and however the source hands out its bytes, the kept blocks
// must be those of a walk one bit at a time.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bit_streams.h"
#include "coding/block_coding.h"
#include "reference_decoder.h"

namespace zovik::testing {
namespace {

using block = std::vector<std::int16_t>;

// More blocks than any of the streams below can hold: a loop that does not
// end by then has missed the end of the stream.
constexpr std::size_t most_blocks = 1000000;

// The decoder's loop over `content`, the source giving `per_read` bytes a read.
std::vector<block> kept_blocks(const bytes& content, std::uint16_t n, std::size_t per_read) {
  bit_source source(content, per_read);
  std::vector<block> kept;
  block row(n);
  decode_block(source.reader(), row.data(), n);
  while (!source.reader().past_end() && kept.size() < most_blocks) {
    kept.push_back(row);
    decode_block(source.reader(), row.data(), n);
  }
  return kept;
}

// The same loop over the reference walk.
std::vector<block> reference_kept_blocks(const bytes& content, std::uint16_t n) {
  reference_bits in(content);
  std::vector<block> kept;
  for (;;) {
    block row = reference_block(in, n);
    if (in.past_end() || kept.size() == most_blocks) return kept;
    kept.push_back(row);
  }
}

// Blocks like the encoder's: mostly zeros, small values near zero, now and
// then a large one, so every kind of token occurs.
std::vector<block> typical_blocks(std::uint16_t n, int count, std::mt19937& random) {
  std::vector<block> blocks(count, block(n, 128));
  for (block& b : blocks) {
    for (std::int16_t& v : b) {
      const unsigned kind = random() % 16;
      if (kind < 4) v = static_cast<std::int16_t>(128 + static_cast<int>(random() % 5) - 2);
      if (kind == 4 && random() % 8 == 0) v = static_cast<std::int16_t>(static_cast<int>(random() % 2000) - 900);
    }
    // Long stretches of zeros: runs and end tokens.
    const int from = static_cast<int>(random() % n);
    for (int k = from; k < n && k < from + 40; ++k) b[k] = 128;
  }
  return blocks;
}

bytes encoded(const std::vector<block>& blocks, std::uint16_t n) {
  return written_by([&](bit_writer& writer) {
    for (const block& b : blocks) encode_block(writer, b.data(), n);
  });
}

const std::size_t per_read_sizes[] = {1, 3, SIZE_MAX};

// Cut at every byte: the kept blocks are the reference's, which are the
// blocks whose bits all lie before the cut.
TEST(StreamEnd, CutAtEveryByteKeepsTheBlocksOfABitByBitWalk) {
  std::mt19937 random(5);
  for (std::uint16_t n : {1, 2, 3, 7, 12, 64, 256}) {
    SCOPED_TRACE(n);
    const std::vector<block> blocks = typical_blocks(n, 6, random);
    const bytes content = encoded(blocks, n);
    for (std::size_t cut = 0; cut <= content.size(); ++cut) {
      const bytes part(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(cut));
      const std::vector<block> expected = reference_kept_blocks(part, n);
      for (std::size_t per_read : per_read_sizes) {
        ASSERT_EQ(kept_blocks(part, n, per_read), expected) << "cut " << cut << " per read " << per_read;
      }
      if (cut == content.size()) {
        // The whole stream gives back every block (and, for the smallest
        // N, maybe one more made of the final byte's padding).
        ASSERT_GE(expected.size(), blocks.size());
        ASSERT_EQ(std::vector<block>(expected.begin(), expected.begin() + 6), blocks);
      }
    }
  }
}

// Blocks of N = 1 that each take exactly one byte (the low codeword of 78,
// 235 in 8 bits): a stream that ends at a block boundary keeps every block
// up to it, and the attempt at one more is what runs past the end.
TEST(StreamEnd, AStreamEndingAtABlockBoundaryKeepsItsLastBlock) {
  for (std::size_t count = 0; count < 20; ++count) {
    const bytes content(count, 235);
    for (std::size_t per_read : per_read_sizes) {
      EXPECT_EQ(kept_blocks(content, 1, per_read), std::vector<block>(count, block{78})) << count;
    }
    EXPECT_EQ(reference_kept_blocks(content, 1), std::vector<block>(count, block{78})) << count;
  }
}

// A long stream, over several of the reader's chunks, read through sources
// that give 1, 5, a chunk's worth and all bytes per read.
TEST(StreamEnd, LongStreamsComeBackThroughEverySource) {
  std::mt19937 random(17);
  for (std::uint16_t n : {5, 100, 256}) {
    SCOPED_TRACE(n);
    // Typical blocks take about a quarter of a byte per value: well over
    // two chunks.
    const std::vector<block> blocks = typical_blocks(n, 12 * bit_reader::chunk_size / n, random);
    const bytes content = encoded(blocks, n);
    ASSERT_GT(content.size(), 2 * bit_reader::chunk_size);
    const std::vector<block> whole = kept_blocks(content, n, SIZE_MAX);
    ASSERT_GE(whole.size(), blocks.size());
    ASSERT_EQ(std::vector<block>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(blocks.size())), blocks);
    for (std::size_t per_read : {std::size_t{1}, std::size_t{5}, bit_reader::chunk_size}) {
      EXPECT_EQ(kept_blocks(content, n, per_read), whole) << "per read " << per_read;
    }
  }
}

}  // namespace
}  // namespace zovik::testing
