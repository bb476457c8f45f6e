/*
 * Drives the bit file over temporary stdio streams: writing alone, reading alone, a round trip of
 * both, and last its answer to misuse. The table-driven cases compare whole streams or value
 * lists, while the single tests look at the stream between calls to pin down when a byte moves.
 * Cases that write through written_by see the stream after the writer is destroyed, so a pending
 * partial byte is already in it. In the reading cases a bit_source holds the stream and the reader
 * together.
 */
#include "coding/bity.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bity_streams.h"

namespace zovik::testing {
namespace {

using write_call = std::pair<std::int16_t, std::int16_t>;  // value, count

struct write_case {
  const char* name;
  std::vector<write_call> writes;
  std::string bits;  // the stream afterwards, the last byte completed with 0 bits
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const write_case& c, std::ostream* os) { *os << c.name; }

class BityWrite : public ::testing::TestWithParam<write_case> {};

TEST_P(BityWrite, SendsTheLowBitsMostSignificantFirst) {
  const write_case& c = GetParam();
  const std::string bits = bits_written_by([&](bity& writer) {
    // One writer takes all the fields, so bits left over from one call must lead the byte that the
    // next call fills.
    for (auto [value, count] : c.writes) writer.write(value, count);
  });
  // Padding "101" gives 10100000, the byte 0xA0, while an empty string stays empty: a case with no
  // bits expects no byte at all.
  EXPECT_EQ(bits, padded(c.bits));
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BityWrite,
    ::testing::Values(
        write_case{"FiveInThreeBits", {{5, 3}}, "101"},
        write_case{"OnlyTheCountedBitsOfTheValue", {{0x1234, 4}}, "0100"},
        write_case{"NothingForZeroBits", {{0x7FFF, 0}}, ""},
        write_case{"AllSixteenBits", {{0x1234, 16}}, "0001 0010 0011 0100"},
        write_case{"NegativeValueGivesItsLowBits", {{-2, 3}, {-1, 16}}, "110 1111111111111111"},
        // 5 + 6 + 16 bits: the fields straddle byte boundaries at odd places.
        write_case{"FieldsAcrossBytes", {{0x1F, 5}, {3, 6}, {static_cast<std::int16_t>(0xABCD), 16}},
                   "11111 000011 1010101111001101"},
        write_case{"SingleBits", {{1, 1}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 1}},
                   "101100011"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BityWrite, EmitsEachByteWhenItsEighthBitIsPlaced) {
  owned_stream stream(std::tmpfile());
  bity writer;
  ASSERT_EQ(writer.attach(stream.get(), "w"), 1);

  writer.write(0xA5, 8);
  // The writer is still alive and unflushed here, so the byte can only have been sent by write
  // itself.
  EXPECT_EQ(stream_content(stream.get()), bytes{0xA5});
  EXPECT_EQ(writer.byte_count(), 1u);
  writer.flush();  // nothing pending
  EXPECT_EQ(stream_content(stream.get()), bytes{0xA5});
  EXPECT_EQ(writer.byte_count(), 1u);

  writer.write(0b110, 3);
  EXPECT_EQ(stream_content(stream.get()), bytes{0xA5});  // still pending
  EXPECT_EQ(writer.byte_count(), 1u);
  writer.flush();
  // 110 and five 0 bits make 1100 0000, which is 0xC0.
  EXPECT_EQ(stream_content(stream.get()), (bytes{0xA5, 0xC0}));
  EXPECT_EQ(writer.byte_count(), 2u);
  writer.flush();  // a second flush writes nothing
  EXPECT_EQ(stream_content(stream.get()), (bytes{0xA5, 0xC0}));
  EXPECT_EQ(writer.byte_count(), 2u);

  // After a flush the next bit starts a fresh byte.
  writer.write(1, 1);
  writer.flush();
  EXPECT_EQ(stream_content(stream.get()), (bytes{0xA5, 0xC0, 0x80}));
}

TEST(BityWrite, DestructionSendsThePartialByteOfAWriterOnly) {
  owned_stream stream(std::tmpfile());
  {
    bity writer;
    writer.attach(stream.get(), "w");
    writer.write(0b011, 3);
    EXPECT_TRUE(stream_content(stream.get()).empty());
  }
  // 011 completed with five 0 bits is 0110 0000, or 0x60.
  EXPECT_EQ(stream_content(stream.get()), bytes{0x60});

  owned_stream source(stream_with({0x81, 0x42}));
  {
    bity reader;
    reader.attach(source.get(), "r");
    // 0x81 is 1000 0001, so this takes 100 and leaves five bits in hand when the reader is
    // destroyed.
    EXPECT_EQ(reader.read(3), 0b100);
  }
  EXPECT_EQ(stream_content(source.get()), (bytes{0x81, 0x42}));
  // One byte was taken and destruction moved nothing. The check also relies on stream_content
  // leaving the position where it found it.
  EXPECT_EQ(std::ftell(source.get()), 1);
}

TEST(BityWrite, BitsFollowWhatWasWrittenStraightToTheStream) {
  owned_stream stream(std::tmpfile());
  std::fwrite("KV", 1, 2, stream.get());
  {
    bity writer;
    writer.attach(stream.get(), "w");
    writer.write(0xF, 4);
  }
  // The writer goes on from the stream's current position; its four 1 bits are padded to 0xF0
  // behind the two bytes already there.
  EXPECT_EQ(stream_content(stream.get()), (bytes{'K', 'V', 0xF0}));
}

struct read_case {
  const char* name;
  bytes content;
  std::vector<std::int16_t> counts;
  std::vector<std::int16_t> values;
  // Failed reads count too, so this can exceed the content's size: on an empty stream 8 bits cost
  // one failed read and 4 more bits another, giving 2.
  std::uint32_t bytes_taken;  // byte_count at the end
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.name; }

class BityRead : public ::testing::TestWithParam<read_case> {};

TEST_P(BityRead, DeliversTheBitsInWrittenOrder) {
  const read_case& c = GetParam();
  bit_source source(c.content);
  std::vector<std::int16_t> values;
  for (std::int16_t count : c.counts) values.push_back(source.reader().read(count));
  EXPECT_EQ(values, c.values);
  EXPECT_EQ(source.reader().byte_count(), c.bytes_taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BityRead,
    ::testing::Values(
        // 0xA0 = 101 00000: the five remaining bits come without a new byte.
        read_case{"ThreeThenFiveBits", {0xA0, 0xFF}, {3, 5}, {5, 0}, 1},
        read_case{"SixteenBits", {0x12, 0x34}, {16}, {0x1234}, 2},
        // 0xFFFF read as a signed 16-bit value is -1.
        read_case{"SixteenOnesAreMinusOne", {0xFF, 0xFF}, {16}, {-1}, 2},
        read_case{"ZeroBitsTakeNoByte", {0x80}, {0, 0}, {0, 0}, 0},
        // 0xA5 0x3C = 1 0100 101 0011 1100.
        read_case{"FieldsAcrossBytes", {0xA5, 0x3C}, {1, 4, 7, 4}, {1, 4, 0b1010011, 12}, 2},
        // Past the end the last byte obtained repeats: 0xC3 0xC3 0xC3, and
        // each failed read is counted.
        read_case{"LastByteRepeatsAfterTheEnd", {0xC3}, {8, 16}, {0xC3, static_cast<std::int16_t>(0xC3C3)}, 3},
        // Nothing was ever read, so the repeated byte is the initial 0.
        read_case{"EmptyStreamGivesZeros", {}, {8, 4}, {0, 0}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BityRead, OneByteStreamReadNineTimes) {
  const std::uint8_t b = 0x96;  // 1001 0110
  bit_source source(bytes{b});
  bity& reader = source.reader();
  for (int bit = 7; bit >= 0; --bit) {
    EXPECT_EQ(reader.read(1), (b >> bit) & 1) << "bit " << bit;
    // Taking the last byte does not set the end-of-file indicator.
    EXPECT_EQ(reader.at_end(), 0) << "bit " << bit;
  }
  EXPECT_EQ(reader.byte_count(), 1u);
  EXPECT_EQ(reader.read(1), 1);  // bit 7 of b again
  EXPECT_NE(reader.at_end(), 0);
  EXPECT_EQ(reader.byte_count(), 2u);
  // This bit comes from the repeated byte already in hand, so it needs no further read of the
  // stream.
  EXPECT_EQ(reader.read(1), 0);  // and then bit 6
}

TEST(BityRead, TakesANewByteOnlyWhenOneOfItsBitsIsNeeded) {
  bit_source source(bytes{0x01, 0x02});
  bity& reader = source.reader();
  // The stream's position shows how many bytes the reader has taken, whatever stdio itself has
  // buffered; attaching alone must take none.
  EXPECT_EQ(std::ftell(source.stream()), 0);
  EXPECT_EQ(reader.read(0), 0);
  EXPECT_EQ(std::ftell(source.stream()), 0);
  EXPECT_EQ(reader.read(8), 0x01);
  EXPECT_EQ(std::ftell(source.stream()), 1);
  // 0x02 is 0000 0010: its top seven bits give 1, and the 0 left over is the last read below.
  EXPECT_EQ(reader.read(7), 0x01);
  EXPECT_EQ(std::ftell(source.stream()), 2);
  EXPECT_EQ(reader.at_end(), 0);
  EXPECT_EQ(reader.read(1), 0);
  EXPECT_EQ(reader.at_end(), 0);  // all 16 bits taken, no read beyond them
  EXPECT_EQ(reader.byte_count(), 2u);
}

TEST(BityRead, ReadsFromWhereTheStreamStands) {
  bit_source source(bytes{'K', 'V', 0x40});
  std::fgetc(source.stream());
  std::fgetc(source.stream());
  // The reader was attached before the two fgetc calls, so this holds only if attaching fetched
  // nothing ahead. The top two bits of 0x40 are 01.
  EXPECT_EQ(source.reader().read(2), 0b01);
}

// Random fields of 0 to 16 bits: what is written is the concatenation of the
// fields' low bits, and reading with the same counts gives them back.
TEST(BityRoundTrip, RandomFieldsComeBackWithNothingReadAhead) {
  // The fixed seed gives the same fields on each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 50; ++trial) {
    // The list may be empty; then the stream, both byte counts and the expected bits are empty or
    // 0 as well.
    std::vector<write_call> fields(random() % 200);
    std::string expected;
    for (auto& [value, count] : fields) {
      value = static_cast<std::int16_t>(random());
      count = static_cast<std::int16_t>(random() % 17);
      for (int bit = count - 1; bit >= 0; --bit) expected += ((value >> bit) & 1) != 0 ? '1' : '0';
    }
    std::uint32_t written = 0;
    const bytes content = written_by([&](bity& writer) {
      for (auto [value, count] : fields) writer.write(value, count);
      // Flushing first puts the partial byte into byte_count, which must be read before written_by
      // destroys the writer.
      writer.flush();
      written = writer.byte_count();
    });
    ASSERT_EQ(bits_of(content), padded(expected));
    ASSERT_EQ(written, content.size());

    bit_source source(content);
    for (auto [value, count] : fields) {
      // The mask is built in 32 bits so that a count of 16 gives 0xFFFF and a count of 0 gives 0.
      // For value -1 and count 3 it leaves 7.
      const auto low_bits = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & ((1u << count) - 1u));
      ASSERT_EQ(source.reader().read(count), static_cast<std::int16_t>(low_bits));
    }
    // Rounds up to whole bytes: 11 bits need (11 + 7) / 8 = 2. A larger count would mean the
    // reader had fetched more than its fields needed.
    EXPECT_EQ(source.reader().byte_count(), (expected.size() + 7) / 8);
    EXPECT_EQ(source.reader().at_end(), 0);
  }
}

// The misuse messages as code page 852 bytes: l with stroke 0x88, e with
// ogonek 0xA9, z with dot 0xBE.
std::string misuse_text(const char* operation) {
  // The high bytes stand as separate characters because a hex escape takes in every hex digit
  // after it: the d of "dne" would otherwise join 0xA9.
  return std::string("B") + '\x88' + '\xA9' + "dne u" + '\xBE' + "ycie bity." + operation + "()\n";
}

class BityMisuse : public ::testing::Test {
 protected:
  // Runs `action` and returns what it wrote to the error stream.
  template <typename Action>
  std::string stderr_of(Action action) {
    ::testing::internal::CaptureStderr();
    // GoogleTest allows one stderr capture at a time, so an action must not call stderr_of itself.
    action();
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(BityMisuse, ReadWithBadCountOrWrongModeIsReportedAndChangesNothing) {
  bit_source source(bytes{0xA0, 0xFF});
  bity& reader = source.reader();
  EXPECT_EQ(reader.read(3), 5);
  // The nearest counts outside 0 to 16, then the extremes of the 16-bit type.
  for (std::int16_t count : {17, -1, 32767, -32768}) {
    // Starts at a value read should not return here, so the 0 checked below must come from the
    // refused call.
    std::int16_t value = -7;
    EXPECT_EQ(stderr_of([&] { value = reader.read(count); }), misuse_text("read")) << count;
    EXPECT_EQ(value, 0);
  }
  // The state is untouched: the rest of the first byte follows.
  EXPECT_EQ(reader.byte_count(), 1u);
  EXPECT_EQ(reader.read(5), 0);
  EXPECT_EQ(reader.byte_count(), 1u);
  EXPECT_EQ(stderr_of([&] { reader.write(1, 1); }), misuse_text("write"));
  EXPECT_EQ(stream_content(source.stream()), (bytes{0xA0, 0xFF}));
}

TEST_F(BityMisuse, WriteWithBadCountOrWrongModeIsReportedAndChangesNothing) {
  std::string messages;
  const bytes content = written_by([&](bity& writer) {
    writer.write(0b101, 3);
    messages += stderr_of([&] { writer.write(0x7FFF, 17); });
    messages += stderr_of([&] { writer.write(0x7FFF, -1); });
    std::int16_t value = -7;
    messages += stderr_of([&] { value = writer.read(1); });
    EXPECT_EQ(value, 0);
    writer.write(0b01, 2);
    // Only 101 and 01 are pending, five bits; had a refused write added its bits, a byte would
    // have gone out by now.
    EXPECT_EQ(writer.byte_count(), 0u);
  });
  EXPECT_EQ(messages, misuse_text("write") + misuse_text("write") + misuse_text("read"));
  // 10101 from the two accepted writes, then three 0 bits of padding added on destruction.
  EXPECT_EQ(bits_of(content), "10101000");
}

TEST_F(BityMisuse, AttachLooksAtTheFirstCharacterOnly) {
  bit_source binary_mode(bytes{0xC0});
  bity reader;
  // The bit_source has its own reader on this stream, but it has taken nothing, so this second
  // reader starts at the first byte.
  EXPECT_EQ(reader.attach(binary_mode.stream(), "rb"), 1);
  EXPECT_EQ(reader.read(2), 3);

  owned_stream stream(std::tmpfile());
  // None begins with a lower-case r or w: the empty string has only its terminator to look at, and
  // "Rw" shows that case matters and that a later w is ignored.
  for (const char* mode : {"a", "x", "", "Rw"}) {
    // A fresh object for each mode, so no earlier attempt can affect the result.
    bity unattached;
    EXPECT_EQ(unattached.attach(stream.get(), mode), 0) << mode;
    EXPECT_EQ(stderr_of([&] { unattached.read(1); }), misuse_text("read")) << mode;
    EXPECT_EQ(stderr_of([&] { unattached.write(1, 1); }), misuse_text("write")) << mode;
    EXPECT_EQ(unattached.at_end(), 0);
  }
  EXPECT_TRUE(stream_content(stream.get()).empty());
}

}  // namespace
}  // namespace zovik::testing
