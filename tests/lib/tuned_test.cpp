// The tuned encoder through the C interface: its settings are checked, its
// handle behaves as the historical one does, and its streams are whole
// .zk7 streams that decode to every sample fed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

// Fails on the first call, whatever it is handed; the negative return is what the encoder reports
// as ZOVIK_ERR_WRITE.
int refuse_writes(void*, const unsigned char*, size_t) { return -1; }

// Cycles through `sizes` until every sample is fed: 40000 samples with {4096} go in as nine full
// pieces and a last one of 3136. `sizes` must not be empty, because of the modulo, and needs a
// nonzero entry, or the loop would never advance.
bytes tuned_in_pieces(const bytes& samples, const zovik_tuning* tuning, const std::vector<std::size_t>& sizes) {
  bytes out;
  // Starts as an error, so that reading ZOVIK_OK below shows the call set it.
  int status = ZOVIK_ERR_ARGUMENT;
  zovik_encoder* encoder =
      zovik_encoder_create_tuned(8000, tuning, static_cast<uint32_t>(samples.size()), append_to, &out, &status);
  EXPECT_EQ(status, ZOVIK_OK);
  if (!encoder) return out;
  std::size_t at = 0;
  for (std::size_t piece = 0; at < samples.size(); ++piece) {
    const std::size_t count = std::min(sizes[piece % sizes.size()], samples.size() - at);
    EXPECT_EQ(zovik_encoder_feed(encoder, samples.data() + at, count), ZOVIK_OK);
    at += count;
  }
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);
  // A second finish must be refused; anything it still wrote would end up in `out` and spoil the
  // caller's comparison.
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_ERR_FINISHED);
  zovik_encoder_destroy(encoder);
  return out;
}

TEST(Tuned, BadSettingsAreRefused) {
  bytes out;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct setting {
    unsigned rate;
    zovik_tuning tuning;
  };
  const double infinite = std::numeric_limits<double>::infinity();
  // Each setting has one bad value, so a refusal can be traced to it: a lambda that is not finite,
  // a window of 257, or a rate of 65536, which no longer fits in 16 bits.
  for (const setting& s :
       {setting{8000, {nan, 0, 0, ZOVIK_TUNE_PERCEPTUAL}}, setting{8000, {infinite, 0, 0, ZOVIK_TUNE_PERCEPTUAL}},
        setting{8000, {3, 257, 0, ZOVIK_TUNE_PERCEPTUAL}}, setting{65536, {3, 0, 0, ZOVIK_TUNE_PERCEPTUAL}}}) {
    int status = ZOVIK_OK;
    EXPECT_EQ(zovik_encoder_create_tuned(s.rate, &s.tuning, 0, append_to, &out, &status), nullptr);
    EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT);
    unsigned char* zk7 = nullptr;
    size_t size = 0;
    EXPECT_EQ(zovik_encode_tuned(nullptr, 0, s.rate, &s.tuning, &zk7, &size), ZOVIK_ERR_ARGUMENT);
  }
  int status = ZOVIK_OK;
  // A null tuning is allowed, as the tests below use it; what is refused here is the missing write
  // callback.
  EXPECT_EQ(zovik_encoder_create_tuned(8000, nullptr, 0, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT);
  // A refused create must not have sent even a header to the callback.
  EXPECT_TRUE(out.empty());
}

TEST(Tuned, StreamsAreWholeAndDecodeToEverySample) {
  const bytes samples = voiced(140000);
  const zovik_tuning tunings[] = {{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 0, ZOVIK_TUNE_PERCEPTUAL},
                                  {-7, 100, 0, ZOVIK_TUNE_SNR},
                                  {0, 256, 0, ZOVIK_TUNE_PERCEPTUAL},
                                  {12.5, 0, 0, ZOVIK_TUNE_SNR}};
  for (const zovik_tuning& tuning : tunings) {
    SCOPED_TRACE(std::to_string(tuning.lambda) + " " + std::to_string(tuning.window_size));
    unsigned char* zk7 = nullptr;
    size_t size = 0;
    // Fatal on failure, because the lines below build a vector from the returned pointer and size.
    ASSERT_EQ(zovik_encode_tuned(samples.data(), samples.size(), 8000, &tuning, &zk7, &size), ZOVIK_OK);
    const bytes whole(zk7, zk7 + size);
    zovik_free(zk7);

    zovik_info info{};
    ASSERT_EQ(zovik_read_info(whole.data(), whole.size(), &info), ZOVIK_OK);
    EXPECT_EQ(info.samples, samples.size());
    EXPECT_EQ(info.sample_rate, 8000u);
    // A window size of 0 leaves the choice to the encoder, so only a fixed one can be compared;
    // the checks below take the size from the header instead.
    if (tuning.window_size) {
      EXPECT_EQ(info.window_size, tuning.window_size);
    }
    uint64_t blocks = 0;
    EXPECT_EQ(zovik_check(whole.data(), whole.size(), &blocks), ZOVIK_OK);
    // Division rounded up, as the last block may be partly filled: at window 256, 140000 samples
    // give 140255 / 256 = 547 blocks, the last holding 224 samples; at window 100 they give
    // exactly 1400.
    EXPECT_EQ(blocks, (samples.size() + info.window_size - 1) / info.window_size);
    EXPECT_EQ(api_decode(whole).size(), samples.size());
    // The declared length equals the samples fed, so the header sent first needs no correcting and
    // the streams can be compared whole.
    EXPECT_EQ(tuned_in_pieces(samples, &tuning, random_pieces(3, 5000)), whole);
  }
}

// No tuning means the historical encoder's size with the window size left
// open.
TEST(Tuned, NoTuningAimsAtTheHistoricalSize) {
  const bytes samples = voiced(40000);
  const zovik_tuning open{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 0, ZOVIK_TUNE_PERCEPTUAL};
  EXPECT_EQ(tuned_in_pieces(samples, nullptr, {4096}), tuned_in_pieces(samples, &open, {4096}));
}

// A short input is held until zovik_encoder_finish, so a refused write
// shows there.
TEST(Tuned, AFailedWriteIsReported) {
  const bytes samples = voiced(8000);
  int status = ZOVIK_ERR_ARGUMENT;
  zovik_encoder* encoder = zovik_encoder_create_tuned(8000, nullptr, 8000, refuse_writes, nullptr, &status);
  ASSERT_NE(encoder, nullptr);
  EXPECT_EQ(zovik_encoder_feed(encoder, samples.data(), samples.size()), ZOVIK_OK);
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_ERR_WRITE);
  // The handle is still the caller's to destroy after a failed finish.
  zovik_encoder_destroy(encoder);
}

}  // namespace
}  // namespace zovik::testing
