// A fixed bit rate through the C interface: met in two passes wherever the
// input can be read again, even by sounds that fade out or end in silence,
// which a lambda steered in one pass overspends on; fed in pieces, coded in
// one pass with only the look-ahead held.
#include <gtest/gtest.h>

#include <cmath>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

constexpr unsigned rate = 8000;
constexpr std::size_t seconds = 20;

// A voice at full level for 8 s, then fading to silence over the last 12.
bytes fading_voice() {
  bytes samples = voiced(seconds * rate);
  const double fade_from = 8.0 * rate;
  const double fade_length = static_cast<double>(samples.size()) - fade_from;
  for (std::size_t i = static_cast<std::size_t>(fade_from); i < samples.size(); ++i) {
    const double gain = 1 - (static_cast<double>(i) - fade_from) / fade_length;
    samples[i] = static_cast<std::uint8_t>(std::lround(128 + (samples[i] - 128) * gain));
  }
  return samples;
}

// A voice for 12 s, then 8 s of silence.
bytes voice_then_silence() {
  bytes samples = voiced(12 * rate);
  samples.resize(seconds * rate, 128);
  return samples;
}

struct held {
  const bytes* samples;
};

int replay(void* user, zovik_encoder* encoder) {
  const bytes& samples = *static_cast<held*>(user)->samples;
  return zovik_encoder_feed(encoder, samples.data(), samples.size());
}

int refuse(void*, zovik_encoder*) { return ZOVIK_ERR_WRITE; }

bytes encode_ex(const bytes& samples, const zovik_tuning& tuning) {
  unsigned char* zk7 = nullptr;
  size_t size = 0;
  EXPECT_EQ(zovik_encode_tuned_ex(samples.data(), samples.size(), rate, &tuning, &zk7, &size), ZOVIK_OK);
  const bytes stream(zk7, zk7 + size);
  zovik_free(zk7);
  return stream;
}

bytes encode_fed(const bytes& samples, const zovik_tuning& tuning) {
  bytes out;
  int status = ZOVIK_ERR_ARGUMENT;
  zovik_encoder* encoder =
      zovik_encoder_create_tuned_ex(rate, &tuning, static_cast<uint32_t>(samples.size()), append_to, &out, &status);
  EXPECT_NE(encoder, nullptr);
  if (!encoder) return out;
  EXPECT_EQ(zovik_encoder_feed(encoder, samples.data(), samples.size()), ZOVIK_OK);
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);
  zovik_encoder_destroy(encoder);
  return out;
}

// At two rates, each a share of what the historical encoder spends on the
// sound (so that a lambda in reach meets it): the whole stream, header
// included, within 2% of the rate times the 20 s; it decodes to every
// sample; and the tuning planned for it writes that same stream when fed
// to an encoder.
TEST(BitRate, FadingAndSilentEndingsMeetTheRateInTwoPasses) {
  const std::pair<const char*, bytes> sounds[] = {{"fading", fading_voice()},
                                                  {"silent ending", voice_then_silence()}};
  for (const auto& [name, samples] : sounds) {
    const double historical = static_cast<double>(api_encode(samples, rate, 256).size()) * 8 / seconds;
    for (const double share : {0.6, 1.0}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(share) + " of the historical rate");
      const zovik_tuning asked{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, static_cast<unsigned>(share * historical),
                               ZOVIK_TUNE_PERCEPTUAL};
      const bytes stream = encode_ex(samples, asked);
      const double asked_bytes = asked.bit_rate / 8.0 * seconds;
      EXPECT_NEAR(static_cast<double>(stream.size()) / asked_bytes, 1.0, 0.02);
      EXPECT_EQ(api_decode(stream).size(), samples.size());

      held input{&samples};
      zovik_tuning planned{};
      ASSERT_EQ(zovik_plan_bit_rate(rate, &asked, replay, &input, &planned), ZOVIK_OK);
      EXPECT_EQ(encode_fed(samples, planned), stream);
    }
  }
}

TEST(BitRate, PlanningRefusesWhatItCannotPlanAndPassesOnFailures) {
  const bytes samples = voiced(4000);
  held input{&samples};
  const zovik_tuning at_rate{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 8000, ZOVIK_TUNE_PERCEPTUAL};
  const zovik_tuning refused[] = {{4, 0, 8000, ZOVIK_TUNE_PERCEPTUAL},
                                  {ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 0, ZOVIK_TUNE_PERCEPTUAL},
                                  {ZOVIK_LAMBDA_HISTORICAL_SIZE, 257, 8000, ZOVIK_TUNE_PERCEPTUAL}};
  for (const zovik_tuning& tuning : refused) {
    zovik_tuning planned{};
    EXPECT_EQ(zovik_plan_bit_rate(rate, &tuning, replay, &input, &planned), ZOVIK_ERR_ARGUMENT);
    EXPECT_EQ(planned.lambda, tuning.lambda);
  }
  zovik_tuning planned{};
  EXPECT_EQ(zovik_plan_bit_rate(rate, &at_rate, nullptr, &input, &planned), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_plan_bit_rate(0, &at_rate, replay, &input, &planned), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_plan_bit_rate(rate, &at_rate, replay, &input, nullptr), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_plan_bit_rate(rate, &at_rate, refuse, &input, &planned), ZOVIK_ERR_WRITE);
  EXPECT_EQ(planned.lambda, ZOVIK_LAMBDA_HISTORICAL_SIZE);
}

// Fed in pieces, the encoder cannot read the input again: it holds the
// look-ahead only, so of an input three look-aheads long (16 s each at
// 8000 Hz) at least half the stream has been written before the end.
TEST(BitRate, FedInPiecesItCodesInOnePassHoldingOnlyTheLookAhead) {
  constexpr std::size_t look_ahead = 131072;
  const bytes samples = voiced(3 * look_ahead);
  const zovik_tuning asked{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 9000, ZOVIK_TUNE_PERCEPTUAL};
  bytes out;
  int status = ZOVIK_ERR_ARGUMENT;
  zovik_encoder* encoder =
      zovik_encoder_create_tuned_ex(rate, &asked, static_cast<uint32_t>(samples.size()), append_to, &out, &status);
  ASSERT_NE(encoder, nullptr);
  for (std::size_t at = 0; at < samples.size(); at += 4096)
    ASSERT_EQ(zovik_encoder_feed(encoder, samples.data() + at, std::min<std::size_t>(4096, samples.size() - at)),
              ZOVIK_OK);
  const std::size_t before_end = out.size();
  ASSERT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);
  zovik_encoder_destroy(encoder);
  EXPECT_GT(before_end, out.size() / 2);
  EXPECT_EQ(api_decode(out).size(), samples.size());
}

}  // namespace
}  // namespace zovik::testing
