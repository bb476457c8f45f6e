/*
 * Holds the 18-byte stream header to its layout and its checks. Packing and unpacking are compared
 * with a byte image written out by hand, the signature and window-size verdicts are taken on
 * headers built in memory, and the last test goes through decode itself to see how a header that
 * is cut short or wrongly signed is reported.
 */
#include "codec/stream_header.h"

#include <gtest/gtest.h>

#include "codec/decoder.h"
#include "support/test_support.h"

namespace zovik {
namespace {

TEST(StreamHeader, PacksLittleEndianFieldsInOrder) {
  // Within each number the bytes differ, so a swapped byte order shows: 0x5622 must go out as 22
  // 56.
  stream_header header{};
  header.magic = zk7_magic;
  header.reserved_a = 0x0201;
  header.sample_rate = 0x5622;  // 22050
  header.sample_count = 0x0a090807;
  header.window_size = 0x0100;
  header.reserved_b = 0x0c0b;
  const stream_header_bytes expected = {'K', 'V', 'T', 'z', 'k', '7', 0x01, 0x02, 0x22,
                                        0x56, 0x07, 0x08, 0x09, 0x0a, 0x00, 0x01, 0x0b, 0x0c};
  EXPECT_EQ(pack(header), expected);
  // Unpacks the literal bytes, not pack's result, so that a mistake made alike in both directions
  // cannot cancel out.
  const stream_header back = unpack(expected);
  EXPECT_TRUE(has_zk7_magic(back));
  EXPECT_EQ(back.reserved_a, 0x0201);
  EXPECT_EQ(back.sample_rate, 22050);
  EXPECT_EQ(back.sample_count, 0x0a090807u);
  EXPECT_EQ(back.window_size, 256);
  EXPECT_EQ(back.reserved_b, 0x0c0b);
}

TEST(StreamHeader, EveryMagicByteCounts) {
  for (std::size_t i = 0; i < zk7_magic.size(); ++i) {
    stream_header header{};
    header.magic = zk7_magic;
    // Flipping one bit always changes the byte; for a letter it changes only the case ('K' to
    // 'k'), so a comparison that ignores case fails too.
    header.magic[i] ^= 0x20;
    EXPECT_FALSE(has_zk7_magic(header)) << i;
  }
}

// The one check every decoder applies: the signature before the window size,
// and of the window sizes exactly 1..256 decodable.
TEST(StreamHeader, CheckJudgesTheSignatureFirstThenTheWindowSize) {
  struct header_case {
    bool good_magic;
    std::uint16_t window_size;
    codec_status expected;
  };
  // The last three rows pair a bad signature with a good, a zero and an oversized window: the
  // signature's verdict must win each time.
  const header_case cases[] = {{true, 1, codec_status::ok},
                               {true, 256, codec_status::ok},
                               {true, 257, codec_status::window_too_large},
                               {true, 0xffff, codec_status::window_too_large},
                               {true, 0, codec_status::empty_window},
                               {false, 256, codec_status::not_zk7},
                               {false, 0, codec_status::not_zk7},
                               {false, 300, codec_status::not_zk7}};
  for (const header_case& c : cases) {
    stream_header header{};
    header.magic = zk7_magic;
    if (!c.good_magic) header.magic[5] = '8';
    header.window_size = c.window_size;
    EXPECT_EQ(check_stream_header(header), c.expected) << c.good_magic << " " << c.window_size;
  }
}

// 17 bytes are no header at all; 18 are one, judged on its signature.
TEST(StreamHeader, ReadingNeedsAllEighteenBytes) {
  const testing::bytes short_bytes(17, 'K');
  memory_source short_source(short_bytes.data(), short_bytes.size());
  memory_sink short_out;
  no_progress quiet;
  EXPECT_EQ(decode(short_source, short_out, quiet).status, codec_status::header_read_failed);
  // Read as a window size, 'KK' is 0x4b4b, far above 256, yet the signature is what gets reported.
  const testing::bytes full_bytes(18, 'K');
  memory_source full_source(full_bytes.data(), full_bytes.size());
  memory_sink full_out;
  EXPECT_EQ(decode(full_source, full_out, quiet).status, codec_status::not_zk7);
  EXPECT_TRUE(short_out.bytes().empty() && full_out.bytes().empty());
}

}  // namespace
}  // namespace zovik
