#include "coding/bit_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bit_streams.h"

namespace zovik::testing {
namespace {

using write_call = std::pair<std::uint32_t, int>;  // value, count

struct write_case {
  const char* name;
  std::vector<write_call> writes;
  std::string bits;  // the stream afterwards, the last byte completed with 0 bits
};

void PrintTo(const write_case& c, std::ostream* os) { *os << c.name; }

class BitWriterWrite : public ::testing::TestWithParam<write_case> {};

TEST_P(BitWriterWrite, SendsTheLowBitsMostSignificantFirst) {
  const write_case& c = GetParam();
  const std::string bits = bits_written_by([&](bit_writer& writer) {
    for (auto [value, count] : c.writes) writer.write(value, count);
  });
  EXPECT_EQ(bits, padded(c.bits));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitWriterWrite,
    ::testing::Values(
        // 101 and five 0 bits: the byte 0xA0.
        write_case{"FiveInThreeBits", {{5, 3}}, "101"},
        write_case{"OnlyTheCountedBitsOfTheValue", {{0x1234, 4}}, "0100"},
        write_case{"NothingForZeroBits", {{0x7FFF, 0}}, ""},
        write_case{"AllSixteenBits", {{0x1234, 16}}, "0001 0010 0011 0100"},
        write_case{"AllThirtyTwoBits", {{0x89ABCDEF, 32}}, "1000 1001 1010 1011 1100 1101 1110 1111"},
        write_case{"HighBitsOfTheValueIgnored", {{0xFFFFFFFE, 3}, {0xFFFFFFFF, 16}}, "110 1111111111111111"},
        // 5 + 6 + 16 bits: the fields straddle byte boundaries at odd places.
        write_case{"FieldsAcrossBytes", {{0x1F, 5}, {3, 6}, {0xABCD, 16}}, "11111 000011 1010101111001101"},
        // 31 + 2 bits: the second write completes a 32-bit word and starts the next.
        write_case{"FieldsAcrossWords", {{0x7FFFFFFF, 31}, {0b10, 2}}, repeat("1", 32) + "0"},
        write_case{"SingleBits", {{1, 1}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 1}},
                   "101100011"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitWriterFlush, CompletesTheLastByteAndHandsEverythingOver) {
  recording_sink sink;
  bit_writer writer(sink);
  writer.write(0xA5, 8);
  writer.write(0b110, 3);
  EXPECT_TRUE(sink.writes.empty());  // nothing before the flush
  EXPECT_EQ(writer.bit_count(), 11u);
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(sink.content(), (bytes{0xA5, 0xC0}));
  EXPECT_EQ(writer.bit_count(), 16u);

  EXPECT_TRUE(writer.flush());  // a second flush writes nothing
  EXPECT_EQ(sink.writes.size(), 1u);

  // After a flush the next bit starts a fresh byte.
  writer.write(1, 1);
  writer.flush();
  EXPECT_EQ(sink.content(), (bytes{0xA5, 0xC0, 0x80}));
  EXPECT_EQ(writer.bit_count(), 24u);
}

TEST(BitWriterFlush, EightBitsMakeOneByteAndNoPadding) {
  recording_sink sink;
  bit_writer writer(sink);
  writer.write(0x3C, 8);
  writer.flush();
  EXPECT_EQ(sink.content(), bytes{0x3C});
}

TEST(BitWriterFlush, DestructionSendsThePartialByte) {
  recording_sink sink;
  {
    bit_writer writer(sink);
    writer.write(0b011, 3);
  }
  EXPECT_EQ(sink.content(), bytes{0x60});
}

// 3 full chunks and 5 bytes more, written 7 bits at a time, so that no
// write ends on a byte boundary where a chunk does.
TEST(BitWriterChunks, FullChunksGoAsTheyFillAndTheRestOnFlush) {
  constexpr std::size_t total = 3 * bit_writer::chunk_size + 5;
  std::string expected;
  recording_sink sink;
  bit_writer writer(sink);
  for (std::size_t k = 0; expected.size() < 8 * total; ++k) {
    const auto value = static_cast<std::uint32_t>(k * 37 % 128);
    writer.write(value, 7);
    expected += binary(value, 7);
  }
  EXPECT_EQ(sink.writes.size(), 3u);
  writer.flush();
  ASSERT_EQ(sink.writes.size(), 4u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(sink.writes[k].size(), bit_writer::chunk_size);
  EXPECT_EQ(bits_of(sink.content()), padded(expected));
}

// A write of a few bits into a full buffer: the buffer goes whole, as its
// own write, and the bits start the next one; 101 padded is 0xA0.
TEST(BitWriterChunks, AFullBufferAndAFewBitsMore) {
  recording_sink sink;
  bit_writer writer(sink);
  bytes expected(bit_writer::chunk_size);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    expected[k] = static_cast<std::uint8_t>(k * 0x35 + 7);
    writer.write(expected[k], 8);
  }
  EXPECT_TRUE(sink.writes.empty());  // the full buffer waits for more bits
  writer.write(0b101, 3);
  writer.flush();
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[0], expected);
  EXPECT_EQ(sink.writes[1], bytes{0xA0});
  EXPECT_EQ(writer.bit_count(), 8 * (bit_writer::chunk_size + 1));
}

// The second write is refused: the writer says so from then on, and asks
// nothing more of the sink.
TEST(BitWriterFailure, IsReportedAndNoLaterWriteIsTried) {
  recording_sink sink(1);
  bit_writer writer(sink);
  for (std::size_t k = 0; k < 2 * bit_writer::chunk_size; ++k) writer.write(0x5A, 8);
  EXPECT_FALSE(writer.failed());  // the second chunk is still in hand
  writer.write(0x5A5A5A5A, 32);   // a word more: the second chunk goes
  EXPECT_TRUE(writer.failed());
  for (std::size_t k = 0; k < 2 * bit_writer::chunk_size; ++k) writer.write(0x5A, 8);
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.content(), bytes(bit_writer::chunk_size, 0x5A));
}

TEST(BitWriterFailure, OfTheFinalFlushIsReported) {
  recording_sink sink(0);
  bit_writer writer(sink);
  writer.write(1, 1);
  EXPECT_FALSE(writer.failed());
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
}

}  // namespace
}  // namespace zovik::testing
