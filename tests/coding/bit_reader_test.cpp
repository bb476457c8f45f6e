#include "coding/bit_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bit_streams.h"

namespace zovik::testing {
namespace {

struct read_case {
  const char* name;
  bytes content;
  std::vector<int> counts;
  std::vector<std::uint32_t> values;
  bool past_end;  // afterwards
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.name; }

class BitReaderRead : public ::testing::TestWithParam<read_case> {};

TEST_P(BitReaderRead, DeliversTheBitsInWrittenOrder) {
  const read_case& c = GetParam();
  for (std::size_t per_read : {std::size_t{1}, SIZE_MAX}) {
    bit_source source(c.content, per_read);
    std::vector<std::uint32_t> values;
    std::uint64_t consumed = 0;
    for (int count : c.counts) {
      values.push_back(source.reader().read(count));
      consumed += static_cast<std::uint64_t>(count);
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(source.reader().bits_consumed(), consumed);
    EXPECT_EQ(source.reader().past_end(), c.past_end);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitReaderRead,
    ::testing::Values(
        // 0xA0 = 101 00000.
        read_case{"ThreeThenFiveBits", {0xA0, 0xFF}, {3, 5}, {5, 0}, false},
        read_case{"SixteenBits", {0x12, 0x34}, {16}, {0x1234}, false},
        read_case{"ThirtyTwoBits", {0x89, 0xAB, 0xCD, 0xEF}, {32}, {0x89ABCDEF}, false},
        read_case{"ZeroBitsTakeNothing", {0x80}, {0, 0}, {0, 0}, false},
        // 0xA5 0x3C = 1 0100 101 0011 1100.
        read_case{"FieldsAcrossBytes", {0xA5, 0x3C}, {1, 4, 7, 4}, {1, 4, 0b1010011, 12}, false},
        // Past the end the last byte obtained repeats: 0xC3 0xC3 0xC3.
        read_case{"LastByteRepeatsAfterTheEnd", {0xC3}, {8, 16}, {0xC3, 0xC3C3}, true},
        // Nothing was ever read, so the repeated byte is 0.
        read_case{"EmptyStreamGivesZeros", {}, {8, 4}, {0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitReaderEnd, OneByteStreamReadNineTimes) {
  const std::uint8_t b = 0x96;  // 1001 0110
  bit_source source(bytes{b});
  bit_reader& reader = source.reader();
  for (int bit = 7; bit >= 0; --bit) {
    EXPECT_EQ(reader.read(1), (b >> bit) & 1u) << "bit " << bit;
    // Taking the last bit is not running past the end.
    EXPECT_FALSE(reader.past_end()) << "bit " << bit;
  }
  EXPECT_EQ(reader.read(1), 1u);  // bit 7 of b again
  EXPECT_TRUE(reader.past_end());
  EXPECT_EQ(reader.read(1), 0u);  // and then bit 6
  EXPECT_FALSE(reader.failed());
}

// Looking ahead, however far, is not consuming.
TEST(BitReaderEnd, OnlyAConsumedBitBeyondTheLastByteCounts) {
  bit_source source(bytes{0x01, 0x02});
  bit_reader& reader = source.reader();
  EXPECT_EQ(source.source().reads, 0u);  // nothing read before a bit is wanted
  reader.ensure(bit_reader::max_ensured);
  EXPECT_EQ(reader.peek(16), 0x0102u);
  EXPECT_FALSE(reader.past_end());
  EXPECT_EQ(reader.read(15), 0x0102u >> 1);
  EXPECT_FALSE(reader.past_end());
  reader.ensure(bit_reader::max_ensured);
  reader.skip(1);
  EXPECT_FALSE(reader.past_end());  // all 16 bits taken, none beyond them
  reader.skip(1);
  EXPECT_TRUE(reader.past_end());
}

// After ensure(max_ensured) that many bits can be peeked and skipped with no
// further refill, wherever the reader stands and whether the bytes come
// from a full buffer or one at a time.
TEST(BitReaderEnsure, MakesAllItPromisesAvailable) {
  bytes content(40);
  for (std::size_t k = 0; k < content.size(); ++k) content[k] = static_cast<std::uint8_t>(0x9D * (k + 1));
  const std::string all_bits = bits_of(content);
  for (std::size_t per_read : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
    for (int offset = 0; offset < 200; ++offset) {
      bit_source source(content, per_read);
      bit_reader& reader = source.reader();
      for (int left = offset; left > 0; left -= 32) reader.read(left < 32 ? left : 32);
      reader.ensure(bit_reader::max_ensured);
      std::string bits;
      for (int taken = 0; taken < bit_reader::max_ensured; taken += 8) {
        bits += binary(reader.peek(8), 8);
        reader.skip(8);
      }
      ASSERT_EQ(bits, all_bits.substr(static_cast<std::size_t>(offset), bit_reader::max_ensured))
          << "per read " << per_read << " offset " << offset;
    }
  }
}

// A decoder's cursor, asked for a few bits or for all it can promise at
// every step: stepped through a stream one chunk and 13 bytes long, so that
// the eight bytes it loads at once run out at the end of the first buffer,
// at the end of the second and at the end of the data, it delivers every
// bit in order and then, past the last byte, that byte's bits over and over.
TEST(BitReaderCursor, TopsUpAcrossChunksAndPastTheEnd) {
  bytes content(bit_reader::chunk_size + 13);
  for (std::size_t k = 0; k < content.size(); ++k) content[k] = static_cast<std::uint8_t>(k * 0x4B + (k >> 8));
  const std::string last_byte = bits_of(bytes{content.back()});
  const std::string expected = bits_of(content) + repeat(last_byte, 12);
  const std::size_t real_bits = 8 * content.size();
  const int steps[] = {1, 7, 13, 27, 32, 3, 1, 1, 26};
  bit_source source(content);
  std::string got;
  {
    bit_reader::cursor cursor(source.reader());
    for (std::size_t k = 0; got.size() + 32 <= expected.size(); ++k) {
      const int step = steps[k % std::size(steps)];
      cursor.ensure(k % 2 == 0 ? step : bit_reader::max_ensured);
      got += binary(cursor.peek(step), step);
      cursor.skip(step);
    }
  }
  ASSERT_EQ(got, expected.substr(0, got.size()));
  EXPECT_TRUE(source.reader().past_end());
  EXPECT_EQ(source.reader().bits_consumed(), got.size());

  // The end is judged by the bits taken, exactly at the last real one.
  bit_source exact(content);
  bit_reader& reader = exact.reader();
  for (std::size_t left = real_bits; left > 0; left -= std::min<std::size_t>(left, 31))
    reader.read(static_cast<int>(std::min<std::size_t>(left, 31)));
  EXPECT_FALSE(reader.past_end());
  EXPECT_EQ(reader.read(1), static_cast<std::uint32_t>(content.back() >> 7));
  EXPECT_TRUE(reader.past_end());
}

// A failed read ends the data where it happened, as the end of the source
// would, and the reader then asks the source nothing more.
TEST(BitReaderFailure, EndsTheDataAndIsToldApartFromTheEnd) {
  const bytes content = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  for (std::size_t per_read : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
    SCOPED_TRACE(per_read);
    chunked_source failing(content, per_read, 5);
    chunked_source cut(bytes(content.begin(), content.begin() + 5), per_read);
    bit_reader after_failure(failing);
    bit_reader at_end(cut);
    EXPECT_EQ(after_failure.read(32), 0x11223344u);
    EXPECT_EQ(at_end.read(32), 0x11223344u);
    EXPECT_EQ(after_failure.read(8), 0x55u);
    EXPECT_EQ(at_end.read(8), 0x55u);
    EXPECT_FALSE(after_failure.past_end());
    EXPECT_FALSE(at_end.past_end());
    after_failure.read(1);
    at_end.read(1);
    EXPECT_TRUE(after_failure.past_end());
    EXPECT_TRUE(at_end.past_end());
    EXPECT_TRUE(after_failure.failed());
    EXPECT_FALSE(at_end.failed());
    const std::size_t reads = failing.reads;
    for (int k = 0; k < 100; ++k) after_failure.read(32);
    EXPECT_EQ(failing.reads, reads);
  }
}

// Random fields of 0 to 32 bits over several chunks: written by the bit
// writer, read back with the same counts through sources that deliver 1, a
// few, or a whole chunk of bytes per read, and exactly to the end.
TEST(BitRoundTrip, RandomFieldsComeBackThroughEverySource) {
  std::mt19937 random(20240611);
  // 16 bits a field on average: well over two chunks.
  std::vector<std::pair<std::uint32_t, int>> fields(5 * bit_reader::chunk_size / 4);
  std::string expected;
  for (auto& [value, count] : fields) {
    value = static_cast<std::uint32_t>(random());
    count = static_cast<int>(random() % 33);
    expected += binary(value, count);
  }
  const bytes content = written_by([&](bit_writer& writer) {
    for (auto [value, count] : fields) writer.write(value, count);
  });
  ASSERT_EQ(bits_of(content), padded(expected));
  ASSERT_GT(content.size(), 2 * bit_reader::chunk_size);

  for (std::size_t per_read : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                               bit_reader::chunk_size - 1, bit_reader::chunk_size, SIZE_MAX}) {
    SCOPED_TRACE(per_read);
    bit_source source(content, per_read);
    for (auto [value, count] : fields) {
      const std::uint32_t low_bits = count == 32 ? value : value & ((1u << count) - 1u);
      ASSERT_EQ(source.reader().read(count), low_bits);
    }
    EXPECT_EQ(source.reader().bits_consumed(), expected.size());
    // The padding of the last byte, then nothing more.
    source.reader().read(static_cast<int>(8 * content.size() - expected.size()));
    EXPECT_FALSE(source.reader().past_end());
    source.reader().read(1);
    EXPECT_TRUE(source.reader().past_end());
  }
}

}  // namespace
}  // namespace zovik::testing
