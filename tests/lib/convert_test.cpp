// Caller buffers to codec samples: each expected value is worked out from
// the rule (levels, the channel average truncated toward zero, w / 256 + 128
// truncated toward zero), not taken from the library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "api_fixture.h"

namespace zovik::testing {
namespace {

template <typename T>
bytes converted(const std::vector<T>& frames, unsigned channels, int format) {
  bytes samples(frames.size() / channels, 0xEE);
  EXPECT_EQ(zovik_convert(frames.data(), samples.size(), channels, format, samples.data()), ZOVIK_OK);
  return samples;
}

TEST(Convert, BytesAverageRoundingDown) {
  EXPECT_EQ(converted<std::uint8_t>({0, 128, 255}, 1, ZOVIK_SAMPLE_U8), (bytes{0, 128, 255}));
  // (255 + 0) / 2 = 127.5, (1 + 0) / 2 = 0.5, (254 + 255) / 2 = 254.5.
  EXPECT_EQ(converted<std::uint8_t>({255, 0, 1, 0, 254, 255}, 2, ZOVIK_SAMPLE_U8), (bytes{127, 0, 254}));
  // Six channels: 5 / 6 and 211 / 6 = 35.2.
  EXPECT_EQ(converted<std::uint8_t>({0, 0, 0, 0, 0, 5, 10, 20, 30, 40, 50, 61}, 6, ZOVIK_SAMPLE_U8), (bytes{0, 35}));
}

TEST(Convert, WordsReduceTruncatingTowardZero) {
  // -255..255 all give 128; the plain (w >> 8) + 128 would give 127 for
  // -255 and -1.
  EXPECT_EQ(converted<std::int16_t>({-32768, -256, -255, -1, 255, 256, 32767}, 1, ZOVIK_SAMPLE_S16),
            (bytes{0, 127, 128, 128, 128, 129, 255}));
  // (-1 + 0) / 2 = 0; (-300 - 212) / 2 = -256, -1 + 128; the extremes stay.
  EXPECT_EQ(converted<std::int16_t>({-1, 0, -300, -212, -32768, -32768, 32767, 32767}, 2, ZOVIK_SAMPLE_S16),
            (bytes{128, 127, 0, 255}));
  // -767 / 3 = -255.7 truncates to -255, which gives 128 (rounding down to
  // -256 would give 127); 6000 / 6 = 1000 gives 3 + 128.
  EXPECT_EQ(converted<std::int16_t>({-255, -256, -256}, 3, ZOVIK_SAMPLE_S16), (bytes{128}));
  EXPECT_EQ(converted<std::int16_t>({1000, 1000, 1000, 1000, 1000, 1000}, 6, ZOVIK_SAMPLE_S16), (bytes{131}));
}

TEST(Convert, Int32SamplesGiveTheirTop16Bits) {
  const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  // -16777216 is -256 * 2^16; one above it still has -256 as its top 16
  // bits (the shift rounds down), so both give 127.
  EXPECT_EQ(converted<std::int32_t>({lowest, -1, -16777216, -16777215, highest}, 1, ZOVIK_SAMPLE_S32),
            (bytes{0, 128, 127, 127, 255}));
  EXPECT_EQ(converted<std::int32_t>({highest, highest, lowest, highest}, 2, ZOVIK_SAMPLE_S32), (bytes{255, 128}));
}

TEST(Convert, FloatsAreScaledRoundedDownAndClipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 0.5 is 16384, 64 + 128; -1/32768 is -1; -255.5/32768 rounds down to
  // -256; 255.9/32768 to 255; beyond full scale the word is clipped.
  EXPECT_EQ(converted<float>({0.5f, -1.0f / 32768, -255.5f / 32768, 255.9f / 32768, 1.75f, -3.0f, nan, inf, -inf}, 1,
                             ZOVIK_SAMPLE_FLOAT),
            (bytes{192, 128, 127, 128, 255, 0, 128, 255, 0}));
  // 1.0 is 32768, clipped to 32767; with -1.0 the sum -1 halves to 0.
  EXPECT_EQ(converted<float>({1.0f, -1.0f}, 2, ZOVIK_SAMPLE_FLOAT), (bytes{128}));
  EXPECT_EQ(converted<double>({1.0, -1.0, 0.25, -0.0078125}, 1, ZOVIK_SAMPLE_DOUBLE), (bytes{255, 0, 160, 127}));
}

TEST(Convert, LevelsAreTheAverageBeforeTheReduction) {
  std::vector<float> levels(2);
  const std::vector<std::uint8_t> bytes_in{0, 255, 200, 200};
  ASSERT_EQ(zovik_convert_levels(bytes_in.data(), 2, 2, ZOVIK_SAMPLE_U8, levels.data()), ZOVIK_OK);
  // 255 / 2 = 127, (127 - 128) * 256 = -256; 200 is (72 * 256) / 32768.
  EXPECT_EQ(levels, (std::vector<float>{-256.0f / 32768, 72.0f * 256 / 32768}));
  const std::vector<std::int16_t> words{-3, 0, 32767, 32767};
  ASSERT_EQ(zovik_convert_levels(words.data(), 2, 2, ZOVIK_SAMPLE_S16, levels.data()), ZOVIK_OK);
  EXPECT_EQ(levels, (std::vector<float>{-1.0f / 32768, 32767.0f / 32768}));
  // A level made a codec sample as a double gives what the frame gives.
  const std::vector<float> floats{0.3f, -0.7f, 2.0f, 2.0f};
  ASSERT_EQ(zovik_convert_levels(floats.data(), 2, 2, ZOVIK_SAMPLE_FLOAT, levels.data()), ZOVIK_OK);
  const std::vector<double> again(levels.begin(), levels.end());
  EXPECT_EQ(converted(again, 1, ZOVIK_SAMPLE_DOUBLE), converted(floats, 2, ZOVIK_SAMPLE_FLOAT));
}

// Frames do not depend on each other, so a stream converts in pieces.
TEST(Convert, PiecesOfWholeFramesGiveTheWholeResult) {
  std::vector<std::int16_t> frames;
  for (int i = 0; i < 3 * 1000; ++i) frames.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
  const bytes whole = converted(frames, 3, ZOVIK_SAMPLE_S16);
  bytes pieces;
  std::size_t at = 0;
  for (std::size_t size : random_pieces(7, 40)) {
    const std::size_t count = std::min(size, 1000 - at);
    bytes part(count);
    ASSERT_EQ(zovik_convert(frames.data() + 3 * at, count, 3, ZOVIK_SAMPLE_S16, part.data()), ZOVIK_OK);
    pieces.insert(pieces.end(), part.begin(), part.end());
    at += count;
  }
  ASSERT_EQ(at, 1000u) << "the pieces cover the stream";
  EXPECT_EQ(pieces, whole);
}

TEST(Convert, BadArgumentsAreRefusedAndNothingIsWritten) {
  const std::int16_t frame[2] = {0, 0};
  unsigned char sample = 0xEE;
  float level = 5;
  struct call {
    const char* name;
    const void* frames;
    size_t count;
    unsigned channels;
    int format;
  };
  for (const call c : {call{"no channels", frame, 1, 0, ZOVIK_SAMPLE_S16}, call{"format 0", frame, 1, 1, 0},
                       call{"format 6", frame, 1, 1, 6}, call{"no frames", nullptr, 1, 1, ZOVIK_SAMPLE_S16},
                       call{"count times channels overflows", frame, SIZE_MAX / 2 + 1, 2, ZOVIK_SAMPLE_S16}}) {
    EXPECT_EQ(zovik_convert(c.frames, c.count, c.channels, c.format, &sample), ZOVIK_ERR_ARGUMENT) << c.name;
    EXPECT_EQ(zovik_convert_levels(c.frames, c.count, c.channels, c.format, &level), ZOVIK_ERR_ARGUMENT) << c.name;
  }
  EXPECT_EQ(zovik_convert(frame, 1, 1, ZOVIK_SAMPLE_S16, nullptr), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(sample, 0xEE);
  EXPECT_EQ(level, 5);
  EXPECT_EQ(zovik_convert(nullptr, 0, 1, ZOVIK_SAMPLE_S16, nullptr), ZOVIK_OK);
}

}  // namespace
}  // namespace zovik::testing
