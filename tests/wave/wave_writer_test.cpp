#include "wave/wave_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/wave/wave_bytes.h"

namespace zovik {
namespace {

using testing::bytes;
using testing::get_le;

using stream_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

stream_ptr empty_stream() { return {testing::stream_with({}), &std::fclose}; }

bytes header_bytes(const wavh& header) {
  stream_ptr stream = empty_stream();
  EXPECT_EQ(writewavh(stream.get(), header), 1);
  return testing::stream_content(stream.get());
}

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

TEST(wave_writer, HeaderGoesAtTheCurrentPosition) {
  stream_ptr stream = empty_stream();
  std::fputs("xyz", stream.get());
  ASSERT_EQ(writewavh(stream.get(), wavh{1, 8, 0, 0, 8000}), 1);
  const bytes file = testing::stream_content(stream.get());
  ASSERT_EQ(file.size(), 47u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 7), "xyzRIFF");
}

struct sample_case {
  std::uint8_t channels;
  std::uint8_t bits;
  std::int16_t value;
  bytes expected;
};

TEST(wave_writer, SamplesInEveryFormat) {
  const sample_case cases[] = {
      {1, 8, 255, {0xFF}},
      {1, 8, 0, {0x00}},
      {1, 8, 0x17F, {0x7F}},  // the low 8 bits only
      {1, 8, -1, {0xFF}},
      {1, 4, 0x9F, {0x90}},  // the 4 bits below the sample cleared
      {1, 1, 0xFF, {0x80}},
      {1, 7, 0xFF, {0xFE}},
      {2, 8, 7, {0x07, 0x07}},
      {2, 4, 0x9F, {0x90, 0x90}},
      // (v - 128) x 2^(bits - 8) in 16 bits, low byte first.
      {1, 16, 0, {0x00, 0x80}},    // -32768
      {1, 16, 128, {0x00, 0x00}},  // 0
      {1, 16, 255, {0x00, 0x7F}},  // 32512
      {1, 12, 0, {0x00, 0xF8}},    // -128 x 16 = -2048
      {1, 9, 255, {0xFE, 0x00}},   // 127 x 2 = 254
      {1, 12, 1000, {0x80, 0x36}},  // 872 x 16 = 13952 = 0x3680
      {1, 16, 1000, {0x00, 0x68}},  // 872 x 256 = 0x36800, kept to 16 bits
      {1, 16, 384, {0x00, 0x00}},   // 256 x 256 = 2^16, kept to 16 bits
      {2, 16, 255, {0x00, 0x7F, 0x00, 0x7F}},
      {2, 12, 0, {0x00, 0xF8, 0x00, 0xF8}},
  };
  for (const sample_case& c : cases) {
    stream_ptr stream = empty_stream();
    const wavh header{c.channels, c.bits, 1, 0, 8000};
    EXPECT_EQ(writesample(stream.get(), header, c.value), 0);
    EXPECT_EQ(testing::stream_content(stream.get()), c.expected)
        << int{c.channels} << " channels, " << int{c.bits} << " bits, value " << c.value;
  }
}

TEST(wave_writer, WriteFailuresAreReported) {
  testing::temp_dir dir;
  testing::write_file(dir / "read_only", {});
  stream_ptr stream{std::fopen((dir / "read_only").c_str(), "rb"), &std::fclose};
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(writewavh(stream.get(), wavh{1, 8, 0, 0, 8000}), 0);
  for (std::uint8_t channels : {1, 2})
    for (std::uint8_t bits : {8, 16})
      EXPECT_EQ(writesample(stream.get(), wavh{channels, bits, 1, 0, 8000}, 128), -1);
}

TEST(wave_writer, RefusesUnsupportedRecordsBeforeWritingAnything) {
  // "writewavh: błędne parametry nagłówka\n" in code page 852 (ł 88, ę A9, ó A2).
  const std::string message = "^writewavh: b\x88\xA9" "dne parametry nag\x88\xA2wka\n$";
  const wavh bad[] = {{0, 8, 1, 0, 8000}, {3, 8, 1, 0, 8000}, {1, 0, 1, 0, 8000},
                      {1, 17, 1, 0, 8000}, {255, 255, 1, 0, 8000}};
  for (const wavh& header : bad) {
    testing::temp_dir dir;
    stream_ptr stream{std::fopen((dir / "out.wav").c_str(), "wb"), &std::fclose};
    ASSERT_NE(stream, nullptr);
    // The child's exit flushes its buffers into the shared file, so any byte
    // written before the check would show up in it.
    EXPECT_EXIT(writewavh(stream.get(), header), ::testing::ExitedWithCode(1), message)
        << int{header.channels} << " channels, " << int{header.bits_per_sample} << " bits";
    EXPECT_TRUE(testing::read_file(dir / "out.wav").empty());
  }
}

}  // namespace
}  // namespace zovik
