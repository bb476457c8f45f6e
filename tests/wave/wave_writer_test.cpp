#include "wave/wave_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wave/wave_bytes.h"

namespace zovik {
namespace {

using testing::bytes;
using testing::get_le;

bytes header_bytes(const wavh& header) {
  memory_sink sink;
  EXPECT_EQ(writewavh(sink, header), 1);
  return sink.bytes();
}

// Keeps the size of every write it is given, and fails them all when told to.
class recording_sink final : public byte_sink {
 public:
  explicit recording_sink(bool fails) : fails_(fails) {}
  bool write(const std::uint8_t*, std::size_t count) override {
    writes.push_back(count);
    return !fails_;
  }
  std::vector<std::size_t> writes;

 private:
  bool fails_;
};

TEST(wave_writer, WorkedHeaderForEightKilohertzMono) {
  const bytes expected = {0x52, 0x49, 0x46, 0x46, 0x88, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56,
                          0x45, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                          0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x01,
                          0x00, 0x08, 0x00, 0x64, 0x61, 0x74, 0x61, 0x64, 0x00, 0x00, 0x00};
  EXPECT_EQ(header_bytes(wavh{1, 8, 100, 0, 8000}), expected);
}

TEST(wave_writer, HeaderIgnoresTheDataLengthField) {
  EXPECT_EQ(header_bytes(wavh{1, 8, 100, 0xDEADBEEF, 8000}), header_bytes(wavh{1, 8, 100, 0, 8000}));
}

struct header_case {
  const char* name;
  wavh header;
  std::uint32_t riff_length;
  std::uint32_t byte_rate;
  std::uint16_t block_align;
  std::uint32_t data_length;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const header_case& c, std::ostream* os) { *os << c.name; }

// R = rate x channels x bits (32 bits, wrapping) / 8 rounded half up;
// A = channels x bits / 8 rounded half up; D = count x bytes x channels
// (wrapping); RIFF length D + 36 (wrapping).
const header_case header_cases[] = {
    {"stereo_16", {2, 16, 10, 0, 8000}, 76, 32000, 4, 40},
    {"mono_12", {1, 12, 10, 0, 8000}, 56, 12000, 2, 20},
    {"no_samples", {1, 8, 0, 0, 8000}, 36, 8000, 1, 0},
    // 4 / 8 = 0.5 rounds up to 1, for both R (rate 1) and A.
    {"half_rounds_up", {1, 4, 3, 0, 1}, 39, 1, 1, 3},
    // R = 15 / 8 = 1.875 -> 2; A = 3 / 8 = 0.375 -> 0.
    {"three_bits", {1, 3, 3, 0, 5}, 39, 2, 0, 3},
    // A = 9 / 8 = 1.125 -> 1, though each sample takes two bytes.
    {"nine_bits", {1, 9, 3, 0, 8}, 42, 9, 1, 6},
    // R = 18 x 3 / 8 = 6.75 -> 7; A = 18 / 8 = 2.25 -> 2.
    {"stereo_nine_bits", {2, 9, 1, 0, 3}, 40, 7, 2, 4},
    // D = 2^31 x 4 = 2^33, 0 modulo 2^32.
    {"data_length_wraps", {2, 16, 0x80000000, 0, 8000}, 36, 32000, 4, 0},
    // D = 2^32 - 1, D + 36 wraps to 35.
    {"riff_length_wraps", {1, 8, 0xFFFFFFFF, 0, 8000}, 35, 8000, 1, 0xFFFFFFFF},
    // (2^32 - 1) x 32 = 2^37 - 32, 2^32 - 32 modulo 2^32; / 8 = 2^29 - 4.
    {"byte_rate_product_wraps", {2, 16, 1, 0, 0xFFFFFFFF}, 40, 0x1FFFFFFC, 4, 4},
    // 0x20000001 x 12 = 0x18000000C, 0x8000000C modulo 2^32;
    // / 8 = 0x10000001.8 -> 0x10000002.
    {"byte_rate_wraps_then_rounds", {1, 12, 1, 0, 0x20000001}, 38, 0x10000002, 2, 2},
};

class header_fields : public ::testing::TestWithParam<header_case> {};

TEST_P(header_fields, AreLaidOutAsTheCanonicalHeader) {
  const header_case& c = GetParam();
  const bytes file = header_bytes(c.header);
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(get_le(file, 4, 4), c.riff_length);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(get_le(file, 16, 4), 16u);
  EXPECT_EQ(get_le(file, 20, 2), 1u);
  EXPECT_EQ(get_le(file, 22, 2), c.header.channels);
  EXPECT_EQ(get_le(file, 24, 4), c.header.sample_rate);
  EXPECT_EQ(get_le(file, 28, 4), c.byte_rate);
  EXPECT_EQ(get_le(file, 32, 2), c.block_align);
  EXPECT_EQ(get_le(file, 34, 2), c.header.bits_per_sample);
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(get_le(file, 40, 4), c.data_length);
}

INSTANTIATE_TEST_SUITE_P(wave_writer, header_fields, ::testing::ValuesIn(header_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(wave_writer, HeaderIsOneWrite) {
  recording_sink sink(false);
  EXPECT_EQ(writewavh(sink, wavh{2, 16, 10, 0, 8000}), 1);
  EXPECT_EQ(sink.writes, std::vector<std::size_t>{44});
}

TEST(wave_writer, AFailedWriteIsReported) {
  recording_sink sink(true);
  EXPECT_EQ(writewavh(sink, wavh{1, 8, 0, 0, 8000}), 0);
  EXPECT_EQ(sink.writes, std::vector<std::size_t>{44}) << "tried once, not retried";
}

// Channels 1 to 2 and 1 to 16 bits only; the limits are compared on the
// record's whole 8-bit fields.
TEST(wave_writer, RefusesUnsupportedRecordsWithoutWritingAnything) {
  const wavh bad[] = {{0, 8, 1, 0, 8000}, {3, 8, 1, 0, 8000}, {1, 0, 1, 0, 8000},
                      {1, 17, 1, 0, 8000}, {255, 255, 1, 0, 8000}};
  for (const wavh& header : bad) {
    recording_sink sink(false);
    EXPECT_EQ(writewavh(sink, header), -1)
        << int{header.channels} << " channels, " << int{header.bits_per_sample} << " bits";
    EXPECT_TRUE(sink.writes.empty());
  }
}

}  // namespace
}  // namespace zovik
