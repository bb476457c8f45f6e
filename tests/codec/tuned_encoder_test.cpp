// The tuned encoder writes streams that the project's decoder turns into
// exactly the samples the encoder predicted, at every trade-off and window
// size, on every test signal; and it buys what it is for: more quality at
// the historical encoder's size, smaller streams for a larger lambda.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "codec/tuned_encoder.h"
#include "codec_harness.h"
#include "common/byte_stream.h"
#include "testing/prediction_collector.h"

namespace zovik::testing {
namespace {

constexpr std::uint16_t rate = 8000;
constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();

struct tuned_run {
  bytes stream;
  bytes predicted;
  std::uint64_t block_bits = 0;
};

// Encodes `samples` in pieces of `piece` samples (the last one shorter).
tuned_run encode_tuned(const bytes& samples, const tuning& how, std::size_t piece = whole) {
  memory_sink sink;
  prediction_collector prediction;
  tuned_encoder encoder(rate, how, static_cast<std::uint32_t>(samples.size()), sink, &prediction);
  EXPECT_TRUE(encoder.ok());
  for (std::size_t at = 0; at < samples.size(); at += piece)
    encoder.feed(samples.data() + at, std::min(piece, samples.size() - at));
  EXPECT_TRUE(encoder.finish());
  return {sink.bytes(), prediction.samples(), encoder.block_bits()};
}

bytes decode_samples(const bytes& stream) {
  const codec_run decoded = run_decode(stream);
  EXPECT_EQ(decoded.result, 1);
  return wave_samples(decoded.output);
}

std::uint16_t window_of(const bytes& stream) { return static_cast<std::uint16_t>(stream[14] | stream[15] << 8); }

tuning make_tuning(double lambda, std::uint16_t window, tune_for tune = tuning{}.tune) {
  tuning how;
  how.lambda = lambda;
  how.window_size = window;
  how.tune = tune;
  return how;
}

bytes square(std::size_t count) {
  bytes samples;
  for (std::size_t i = 0; i < count; ++i) samples.push_back((i / 20) % 2 ? 255 : 0);
  return samples;
}

bytes clicks(std::size_t count) {
  bytes samples(count, 128);
  for (std::size_t i = 0; i < count; i += 333) samples[i] = i % 2 ? 255 : 0;
  return samples;
}

struct corpus_entry {
  std::string name;
  bytes samples;
};

std::vector<corpus_entry> corpus() {
  std::vector<corpus_entry> entries = {
      {"empty", {}},
      {"one sample", {200}},
      {"silence", bytes(3000, 128)},
      {"tone", test_tone(20000)},
      {"noise", test_noise(9000)},
      {"sine", sine(8000)},
      {"chirp", chirp(8000)},
      {"white noise", white_noise(8000)},
      {"full-scale square", square(5000)},
      {"clicks", clicks(7000)},
      {"voiced", voiced(40000)},
      {"voiced beyond the choice", voiced(tuned_encoder::look_ahead + 7001)},
  };
  bytes wave, folded;
  if (speech(wave, folded)) entries.push_back({"speech", folded});
  return entries;
}

TEST(TunedEncoder, EveryStreamDecodesExactlyAsPredicted) {
  // The historical size, the benchmark's levels with the window size left
  // open, and the extremes of lambda and of the window size.
  const tuning tunings[] = {
      make_tuning(tuning::historical_size, 0), make_tuning(tuning::historical_size, 255),
      make_tuning(2, 0),                        make_tuning(4, 0),
      make_tuning(8, 0),                        make_tuning(16, 0),
      make_tuning(0, 0),                        make_tuning(1, 37),
      make_tuning(10, 2),                       make_tuning(30, 1),
      make_tuning(300, 256),                    make_tuning(1000, 0),
      make_tuning(tuning::historical_size, 0, tune_for::snr),
      make_tuning(16, 0, tune_for::snr),        make_tuning(1, 37, tune_for::snr),
      make_tuning(8, 200, tune_for::perceptual),
  };
  for (const corpus_entry& entry : corpus()) {
    for (const tuning& how : tunings) {
      SCOPED_TRACE(entry.name + ", lambda " + std::to_string(how.lambda) + ", window " +
                   std::to_string(how.window_size) + (how.tune == tune_for::snr ? ", snr" : ", perceptual"));
      const tuned_run run = encode_tuned(entry.samples, how);
      ASSERT_GE(run.stream.size(), 18u);
      if (how.window_size) {
        EXPECT_EQ(window_of(run.stream), how.window_size);
      } else {
        const auto& sizes = tuned_encoder::candidate_sizes;
        EXPECT_NE(std::find(std::begin(sizes), std::end(sizes), window_of(run.stream)), std::end(sizes));
      }
      EXPECT_EQ(run.stream.size(), 18 + (run.block_bits + 7) / 8);
      EXPECT_EQ(run.predicted.size(), entry.samples.size());
      EXPECT_EQ(decode_samples(run.stream), run.predicted);
    }
  }
}

// Whatever the pieces, the same stream: the window choice, the look-ahead
// and the last block do not depend on how the samples arrive.
TEST(TunedEncoder, PiecesOfAnySizeGiveTheSameStream) {
  const bytes samples = voiced(tuned_encoder::look_ahead + 3333);
  for (const tuning& how : {make_tuning(tuning::historical_size, 0), make_tuning(5, 100)}) {
    const tuned_run one_call = encode_tuned(samples, how);
    EXPECT_EQ(encode_tuned(samples, how, 1).stream, one_call.stream);
    EXPECT_EQ(encode_tuned(samples, how, 4095).stream, one_call.stream);
    memory_sink sink;
    tuned_encoder encoder(rate, how, static_cast<std::uint32_t>(samples.size()), sink);
    std::mt19937 random(7);
    for (std::size_t at = 0; at < samples.size();) {
      const std::size_t piece = std::min<std::size_t>(random() % 3000, samples.size() - at);
      encoder.feed(samples.data() + at, piece);
      at += piece;
    }
    ASSERT_TRUE(encoder.finish());
    EXPECT_EQ(sink.bytes(), one_call.stream);
  }
}

// Digital silence is already what the decoder holds at the start: leaving
// every coefficient as it is costs no error, so each block of 256 is the
// end token alone, the low band's escape 00010011 and a 0 bit.
TEST(TunedEncoder, SilenceIsOneEndTokenPerBlock) {
  const std::size_t blocks = 40;
  const tuned_run run = encode_tuned(bytes(blocks * 256, 128), make_tuning(3, 256));
  EXPECT_EQ(run.block_bits, blocks * 9);
  EXPECT_EQ(run.predicted, bytes(blocks * 256, 128));
}

// The size-following mode on voice-like signals: the historical encoder's
// size within 3%, and markedly less noise (the design aims at about 2 dB;
// 1 dB is far beyond what chance or a small fault would leave).
TEST(TunedEncoder, AtTheHistoricalSizeTheNoiseIsLower) {
  std::vector<corpus_entry> voices = {{"voiced", voiced(30 * rate)}};
  bytes wave, folded;
  if (speech(wave, folded)) voices.push_back({"speech", folded});
  for (const corpus_entry& voice : voices) {
    SCOPED_TRACE(voice.name);
    const codec_run historical = run_encode(mono8(voice.samples), 256);
    const double historical_snr = snr_db(voice.samples, decode_samples(historical.output));
    const tuned_run run = encode_tuned(voice.samples, tuning{});
    const double tuned_snr = snr_db(voice.samples, run.predicted);
    std::printf("  %-7s historical %zu bytes %.2f dB, tuned %zu bytes %.2f dB (window %u)\n", voice.name.c_str(),
                historical.output.size(), historical_snr, run.stream.size(), tuned_snr, window_of(run.stream));
    EXPECT_LE(static_cast<double>(run.stream.size()), 1.03 * static_cast<double>(historical.output.size()));
    EXPECT_GE(static_cast<double>(run.stream.size()), 0.97 * static_cast<double>(historical.output.size()));
    EXPECT_GT(tuned_snr, historical_snr + 1.0);
  }
}

// An input shorter than the look-ahead gives lambda too few blocks to
// settle (these come out 11% smaller to 4% larger when coded once); it is
// coded again until its size is within 2.5% of the historical one.
TEST(TunedEncoder, ShortInputsComeNearTheHistoricalSize) {
  const corpus_entry inputs[] = {
      {"voiced, 0.3 s", voiced(2400)}, {"voiced, 1.2 s", voiced(9600)}, {"chirp", chirp(8000)},
      {"tone", test_tone(9000)},       {"sine", sine(6000)},
  };
  for (const corpus_entry& input : inputs) {
    SCOPED_TRACE(input.name);
    const codec_run historical = run_encode(mono8(input.samples), 256);
    const tuned_run run = encode_tuned(input.samples, tuning{});
    const double ratio =
        static_cast<double>(run.stream.size() - 18) / static_cast<double>(historical.output.size() - 18);
    EXPECT_NEAR(ratio, 1.0, 0.026);
    EXPECT_GT(snr_db(input.samples, run.predicted), snr_db(input.samples, decode_samples(historical.output)));
  }
}

// A fixed bit rate on a voice of 30 s: the stream's blocks within 2% of
// the rate times the length, at rates below and above what the historical
// encoder spends on it.
TEST(TunedEncoder, AFixedBitRateIsMet) {
  const bytes samples = voiced(30 * rate);
  const double historical_rate = static_cast<double>(run_encode(mono8(samples), 256).output.size() - 18) * 8 / 30;
  for (const double share : {0.5, 0.75, 1.1}) {
    tuning how;
    const auto bits_per_second = static_cast<std::uint32_t>(share * historical_rate);
    how.bit_rate = bits_per_second;
    const tuned_run run = encode_tuned(samples, how);
    const double asked = 30.0 * bits_per_second;
    EXPECT_NEAR(static_cast<double>(run.block_bits) / asked, 1.0, 0.02) << bits_per_second;
    EXPECT_EQ(decode_samples(run.stream), run.predicted);
  }
}

// Every processor path of the transforms writes the same tuned stream: the
// encoder's floating-point choices must not depend on which path computes
// the decoder's exact output.
TEST(TunedEncoder, EveryProcessorPathWritesTheSameStream) {
  const bytes long_voice = voiced(tuned_encoder::look_ahead + 20000);
  const bytes short_voice = voiced(20000);
  std::vector<tuning> tunings = {make_tuning(tuning::historical_size, 0), make_tuning(8, 0),
                                 make_tuning(2.5, 200)};
  tuning at_rate;
  at_rate.bit_rate = 9000;
  tunings.push_back(at_rate);
  for (const bytes* samples : {&long_voice, &short_voice}) {
    for (const tuning& how : tunings) {
      tuning portable = how;
      portable.path = simd_path::portable;
      const bytes reference = encode_tuned(*samples, portable).stream;
      for (const simd_path path : all_simd_paths) {
        if (!runs_here(path)) continue;
        tuning on_path = how;
        on_path.path = path;
        EXPECT_EQ(encode_tuned(*samples, on_path).stream, reference)
            << name_of(path) << ", lambda " << how.lambda << ", rate " << how.bit_rate << ", " << samples->size();
      }
    }
  }
}

// Held input after sound: the coefficients the sound left in the decoder's
// running sum must be cleared, or they ring on as tones through the pause,
// however dear bits are. Past the block that straddles the sound's end
// (and the next, whose look-ahead saw the pause), the pause decodes as
// exactly the held value.
// Both transforms: the direct one's rounding, which the encoder learns from
// busy blocks, would put a held value off by a step or more.
TEST(TunedEncoder, PausesAfterSoundDecodeAsTheHeldValue) {
  for (const std::uint16_t n : {std::uint16_t{256}, std::uint16_t{224}}) {
    bytes samples = voiced(20 * std::size_t{n});
    const std::size_t pause_start = samples.size();
    for (const std::uint8_t held : {std::uint8_t{128}, std::uint8_t{140}}) {
      samples.resize(pause_start);
      samples.resize(pause_start + 30 * std::size_t{n}, held);
      const std::size_t quiet_from = pause_start + 2 * std::size_t{n};
      for (const double lambda : {0.05, 4.0, 16.0, 64.0, 400.0}) {
        for (const tune_for tune : {tune_for::snr, tune_for::perceptual}) {
          SCOPED_TRACE("window " + std::to_string(n) + ", held " + std::to_string(held) + ", lambda " +
                       std::to_string(lambda) + (tune == tune_for::snr ? ", snr" : ", perceptual"));
          const tuned_run run = encode_tuned(samples, make_tuning(lambda, n, tune));
          ASSERT_EQ(run.predicted.size(), samples.size());
          EXPECT_EQ(bytes(run.predicted.begin() + quiet_from, run.predicted.end()),
                    bytes(samples.size() - quiet_from, held));
        }
      }
    }
  }
}

TEST(TunedEncoder, LargerLambdaGivesSmallerStreams) {
  const bytes samples = voiced(10 * rate);
  std::size_t previous = std::numeric_limits<std::size_t>::max();
  for (const double lambda : {0.5, 2.0, 8.0, 32.0, 128.0}) {
    const tuned_run run = encode_tuned(samples, make_tuning(lambda, 0));
    EXPECT_LT(run.stream.size(), previous) << lambda;
    previous = run.stream.size();
  }
}

// Once the window size is chosen the stream flows out as it is coded:
// besides what the bit writer gathers (4 KiB), the encoder holds nothing
// back, however long the input.
TEST(TunedEncoder, AfterTheChoiceTheStreamIsNotHeldBack) {
  const bytes piece = test_noise(4096);
  memory_sink sink;
  tuned_encoder encoder(rate, tuning{}, tuned_encoder::unknown_length, sink);
  std::size_t fed = 0;
  while (fed < tuned_encoder::look_ahead - piece.size()) {
    encoder.feed(piece.data(), piece.size());
    fed += piece.size();
  }
  EXPECT_TRUE(sink.bytes().empty());
  EXPECT_EQ(encoder.window_size(), 0);
  for (int i = 0; i < 200; ++i) encoder.feed(piece.data(), piece.size());
  EXPECT_NE(encoder.window_size(), 0);
  EXPECT_GE(sink.bytes().size() + 2 * 4096, 18 + encoder.block_bits() / 8);
  ASSERT_TRUE(encoder.finish());
  EXPECT_EQ(sink.bytes().size(), 18 + (encoder.block_bits() + 7) / 8);
}

}  // namespace
}  // namespace zovik::testing
