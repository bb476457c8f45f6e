// Real signals through the encoder and back: the decoded file holds exactly
// the input's sample count, and stays above a stated signal-to-noise floor
// against the 8-bit input.
#include <gtest/gtest.h>

#include <cmath>

#include "codec_harness.h"

namespace zovik::testing {
namespace {

struct floor_case {
  std::uint16_t window;
  double sine, chirp, noise, speech;  // dB
};

// Floors measured once (8000 samples of each synthetic signal, one
// sentence of speech) and set about 3 dB under the measured value, so that
// any fault in the transforms, the quantiser or the reconstruction, each of
// which costs far more, fails the test. Measured:
//   window   sine  chirp  noise  speech
//     256    29.6   27.3   25.8   16.1   fast transform
//     255    26.2   21.1   14.0   13.0   direct transform, largest size
//      64    30.8   27.1   24.3   18.0
//      16    34.9   33.2   33.2   22.4
//       7    37.8   36.8   37.8   25.0
//       2    42.8   42.1   43.3   31.7
// The direct inverse rounds every product toward minus infinity, one
// product per coefficient, so its error grows with the window size; the
// fast inverse has only a few roundings on each path.
// With one sample per block the quantiser's step (1/128) is the 8-bit step
// itself, so window size 1 is lossless.
const floor_case floors[] = {
    {256, 26, 24, 22, 13},
    {255, 23, 18, 11, 10},
    {64, 27, 24, 21, 15},
    {16, 31, 30, 30, 19},
    {7, 34, 33, 34, 22},
    {2, 39, 39, 40, 28},
    {1, INFINITY, INFINITY, INFINITY, INFINITY},
};

void expect_round_trip(const bytes& wave, const bytes& reference, std::uint16_t window, double floor,
                       const char* what) {
  const codec_run encoded = run_encode(wave, window);
  ASSERT_EQ(encoded.result, 1) << what;
  const codec_run decoded = run_decode(encoded.output);
  ASSERT_EQ(decoded.result, 1) << what;
  const bytes samples = wave_samples(decoded.output);
  ASSERT_EQ(samples.size(), reference.size()) << what << " window " << window;
  const double snr = snr_db(reference, samples);
  std::printf("  %-6s window %3u: %6.2f dB\n", what, static_cast<unsigned>(window), snr);
  if (std::isinf(floor))
    EXPECT_EQ(samples, reference) << what << " window " << window;
  else
    EXPECT_GT(snr, floor) << what << " window " << window;
}

TEST(RoundTrip, SyntheticSignalsStayAboveTheirFloors) {
  const bytes s = sine(8000), c = chirp(8000), n = white_noise(8000);
  for (const floor_case& f : floors) {
    expect_round_trip(mono8(s), s, f.window, f.sine, "sine");
    expect_round_trip(mono8(c), c, f.window, f.chirp, "chirp");
    expect_round_trip(mono8(n), n, f.window, f.noise, "noise");
  }
}

TEST(RoundTrip, SpeechStaysAboveItsFloor) {
  bytes wave, folded;
  if (!speech(wave, folded)) GTEST_SKIP() << "espeak-ng is not installed";
  for (const floor_case& f : floors) expect_round_trip(wave, folded, f.window, f.speech, "speech");
}

TEST(RoundTrip, EveryWindowSizeGivesBackTheSampleCount) {
  const bytes input = white_noise(700);
  for (unsigned window = 1; window <= 256; ++window) {
    const codec_run encoded = run_encode(mono8(input), static_cast<std::uint16_t>(window));
    const codec_run decoded = run_decode(encoded.output);
    ASSERT_EQ(decoded.result, 1) << window;
    EXPECT_EQ(wave_samples(decoded.output).size(), input.size()) << window;
  }
}

}  // namespace
}  // namespace zovik::testing
