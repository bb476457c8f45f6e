// The parts the tuned encoder is made of, each on its own rule: the size it
// aims at, the logarithm its steering computes with, how a stream's lambda
// is steered toward the size, how the window size is chosen, and how much
// of a short input is held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "codec/exact_logarithm.h"
#include "codec/short_input_retry.h"
#include "codec/size_following.h"
#include "codec/window_choice.h"
#include "codec_harness.h"

namespace zovik::testing {
namespace {

// Before the historical encoder has coded a block the target is its assumed
// 1 bit per sample. A silent block of 16 is the low band's end token, its
// 8-bit escape and a 0 bit (against 3 x 4 + 13 x 1 bits of single zeros):
// 9 bits, after which the rate is (9 + 16) / (16 + 16) bits per sample. A
// partial block counts only once finished.
TEST(SizeTarget, FollowsTheHistoricalBitsBlockByBlock) {
  size_target target(16);
  ASSERT_TRUE(target.ok());
  EXPECT_DOUBLE_EQ(target.target_bits(160), 160.0);
  const bytes silence(24, 128);
  target.feed(silence.data(), silence.size());
  EXPECT_EQ(target.bits(), 9u);
  EXPECT_DOUBLE_EQ(target.target_bits(16), 12.5);
  target.finish();
  EXPECT_EQ(target.bits(), 18u);
}

// Samples announced ahead are transformed in batches, but a block still
// counts only once it is full: fed in pieces that end inside blocks and
// on their edges, with and without the samples that follow announced, the
// bits after every piece are the same, and in the end those of the
// historical stream's blocks (its length less the 18-byte header, in
// whole bytes).
TEST(SizeTarget, SamplesAnnouncedAheadCountOnlyOnceTheirBlockIsFull) {
  const bytes samples = voiced(40 * 96 + 50);
  size_target announced(96);
  size_target plain(96);
  ASSERT_TRUE(announced.ok() && plain.ok());
  const std::size_t pieces[] = {1, 95, 96, 200, 96 * 17, 7};
  std::size_t at = 0;
  for (std::size_t i = 0; at < samples.size(); ++i) {
    const std::size_t count = std::min(pieces[i % std::size(pieces)], samples.size() - at);
    announced.feed(samples.data() + at, count, samples.size() - at - count);
    plain.feed(samples.data() + at, count);
    at += count;
    EXPECT_EQ(announced.bits(), plain.bits()) << "after " << at << " samples";
  }
  announced.finish();
  plain.finish();
  EXPECT_EQ(announced.bits(), plain.bits());
  const codec_run historical = run_encode(mono8(samples), 96);
  EXPECT_EQ((announced.bits() + 7) / 8, historical.output.size() - 18);
}

// A fixed rate gives its bits per sample times the samples, whatever they
// are.
TEST(SizeTarget, AFixedRateCountsSamplesOnly) {
  size_target target(256, 0.75);
  ASSERT_TRUE(target.ok());
  EXPECT_TRUE(target.fixed_rate());
  const bytes noise = test_noise(1000);
  target.feed(noise.data(), noise.size());
  EXPECT_EQ(target.bits(), 750u);
  EXPECT_DOUBLE_EQ(target.target_bits(4000), 3000.0);
}

// The excess is made good over 12,000 samples, or over what is left of
// an input of known length, down to 2,048.
TEST(SizeTarget, TheStretchShortensTowardAKnownEnd) {
  size_target target(256);
  EXPECT_EQ(target.horizon(50000), 12000.0);
  target.expect(60000);
  EXPECT_EQ(target.horizon(10000), 12000.0);
  EXPECT_EQ(target.horizon(55000), 5000.0);
  EXPECT_EQ(target.horizon(59000), 2048.0);
  EXPECT_EQ(target.horizon(70000), 2048.0);
}

// The bits a stream can steer over the next 12,000 samples: the target's
// rate, or its recent one when lower, less the stream's floor rate, but
// never under an eighth of that rate. A fixed rate of 0.75 leaves 0.5
// above a floor of 0.25 (6,000 bits) and 0.05 above one of 0.7, under an
// eighth (0.09375: 1,125 bits). After one silent block of 256 (9 bits) the
// historical rate so far is (9 + 16) / (256 + 16) with the assumed start,
// its recent one 9 / 256: 421.875 bits, or an eighth of them (52.734375)
// above the floor of a stream whose silent blocks cost 9 bits too.
TEST(SizeTarget, SteersTheBitsAboveTheStreamsFloorAtTheLowerRate) {
  size_target fixed(256, 0.75);
  EXPECT_DOUBLE_EQ(fixed.steerable_bits(1000, 0.25), 6000.0);
  EXPECT_DOUBLE_EQ(fixed.steerable_bits(1000, 0.7), 1125.0);

  size_target target(256);
  const bytes silence(256, 128);
  target.feed(silence.data(), silence.size());
  EXPECT_DOUBLE_EQ(target.steerable_bits(256, 0), 421.875);
  EXPECT_DOUBLE_EQ(target.steerable_bits(256, 9.0 / 256), 52.734375);

  // In a fade, the recent rate falls well below the mean: after 50 blocks
  // of noise and 100 of silence the noise's weight in the recent rate is
  // (1 - 256 / 12000)^100, about 0.12, against a third in the mean.
  size_target fading(256);
  const bytes noise = test_noise(50 * 256);
  const bytes quiet(100 * 256, 128);
  fading.feed(noise.data(), noise.size());
  fading.feed(quiet.data(), quiet.size());
  const std::uint64_t samples = 150 * 256;
  const double mean_bits = fading.target_bits(samples) / samples * 12000;
  EXPECT_LT(fading.steerable_bits(samples, 0), 0.5 * mean_bits);
  EXPECT_GT(fading.steerable_bits(samples, 0), 0.0);
}

// A measured slope counts only when the size falls with lambda, and no
// steeper than -1 nor flatter than -0.05.
TEST(LambdaSteering, BelievesOnlyPlausibleSlopes) {
  EXPECT_EQ(lambda_steering::believable_slope(-0.4, -0.25), -0.4);
  EXPECT_EQ(lambda_steering::believable_slope(-3.0, -0.25), -1.0);
  EXPECT_EQ(lambda_steering::believable_slope(-0.01, -0.25), -0.05);
  EXPECT_EQ(lambda_steering::believable_slope(0.2, -0.25), -0.25);
  EXPECT_EQ(lambda_steering::believable_slope(std::nan(""), -0.3), -0.3);
}

// Powers of two are exact (frexp and ldexp only), and everywhere else the
// results agree with the C library's to a few units in the last place.
TEST(ExactLogarithm, ExactOnPowersOfTwoAndCloseElsewhere) {
  for (int e = -30; e <= 30; ++e) {
    EXPECT_EQ(exact_log2(std::ldexp(1.0, e)), e);
    EXPECT_EQ(exact_exp2(e), std::ldexp(1.0, e));
  }
  for (double x = 0.001; x < 5000; x *= 1.37) {
    EXPECT_NEAR(exact_log2(x), std::log2(x), 1e-14 * std::max(1.0, std::fabs(std::log2(x)))) << x;
    const double y = std::log2(x);
    EXPECT_NEAR(exact_exp2(y), std::exp2(y), 1e-15 * std::exp2(y) * 4) << y;
  }
  EXPECT_EQ(exact_log2(0), -1024);
  EXPECT_EQ(exact_log2(-3), -1024);
}

// log2 lambda = start + 4 x excess + 4 x recent + drift. The excess is
// log2 of the steerable bits plus the bits over the target, over the
// steerable bits; recent is log2 of the stream's recent bits per block + 1
// over the target's + 1; both are read within -1..1, and the drift grows
// by 0.0075 x excess per 256 samples of block. On a first block the recent
// bits are that block's. Here 11,999 bits against 5,999 are 6,000 over
// 6,000 steerable ones (an excess of 1) and twice the target's rate (12,000
// over 6,000: 1).
TEST(LambdaSteering, MovesWithTheExcessTheRecentRateAndTheSumWithinItsRange) {
  const lambda_steering fixed(1.0, 7.5);
  EXPECT_FALSE(fixed.steered());
  EXPECT_EQ(fixed.lambda(), 7.5);

  lambda_steering on_target(1.0, -1);
  on_target.steer(6000, 6000.0, 256, 256, 6000);
  EXPECT_EQ(on_target.log2_lambda(), 1.0);
  EXPECT_EQ(on_target.lambda(), 2.0);

  lambda_steering twice_over(1.0, -1);
  twice_over.steer(11999, 5999.0, 256, 256, 6000);
  EXPECT_NEAR(twice_over.log2_lambda(), 1.0 + 4.0 + 4.0 + 0.0075, 1e-12);

  // Far over reads as 1 twice; far under (the steerable bits all spent and
  // more, and no bits at all lately) as -1 twice.
  lambda_steering far_over(-2.0, -1);
  far_over.steer(1000000000, 6000.0, 256, 256, 6000);
  EXPECT_NEAR(far_over.log2_lambda(), -2.0 + 8.0075, 1e-12);
  lambda_steering far_under(6.0, -1);
  far_under.steer(0, 60000.0, 256, 256, 6000);
  EXPECT_NEAR(far_under.log2_lambda(), 6.0 - 8.0075, 1e-12);

  // The recent bits follow each block with weight block / samples so far
  // (until 12,000 samples): a second block of 256 that spends nothing
  // while the target spends 6,000 brings the stream level with the target
  // in all and, at (11,999 + 0) / 2 against (5,999 + 6,000) / 2, lately.
  // At a bound the steering stays there, and its sum does not grow: back
  // level, lambda is where it started.
  lambda_steering at_top(11.5, -1);
  at_top.steer(11999, 5999.0, 256, 256, 6000);
  EXPECT_EQ(at_top.log2_lambda(), lambda_steering::largest_log2_lambda);
  at_top.steer(11999, 11999.0, 512, 256, 6000);
  EXPECT_EQ(at_top.log2_lambda(), 11.5);
  lambda_steering at_bottom(-100, -1);
  EXPECT_EQ(at_bottom.log2_lambda(), lambda_steering::smallest_log2_lambda);
}

// 96 is among the sizes tried. On digital silence every block of every
// size is one end token (cost nothing but its bits, the same for every
// size: coefficient 0 is in the low band for all), so the size with the
// fewest blocks, 256, is the cheapest; a fixed size is the only one tried.
TEST(WindowChoice, TriesEverySizeAndChoosesTheCheapest) {
  window_choice open(0, nullptr);
  const auto sizes = open.sizes();
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), 96), sizes.end());
  const bytes silence(60000, 128);
  const window_choice::verdict silent = open.judge(silence, 2.0, nullptr);
  EXPECT_FALSE(silent.out_of_memory);
  EXPECT_EQ(silent.window_size, 256);
  EXPECT_EQ(silent.target_bits, 0.0);

  window_choice fixed(100, nullptr);
  ASSERT_EQ(fixed.sizes().size(), 1u);
  const bytes voice = voiced(30000);
  const window_choice::verdict judged = fixed.judge(voice, 2.0, nullptr);
  EXPECT_EQ(judged.window_size, 100);
  EXPECT_GT(judged.bits, 0u);
}

// How much is judged, seen through a fixed rate of one bit per sample,
// whose target is the judged length: an input no longer than 16,384
// samples whole; a longer one that ended within the look-ahead an eighth
// of it, but at least 4,096; the look-ahead itself 32,768.
TEST(WindowChoice, JudgesAnEighthOfAShortInputAndMoreOfALongOne) {
  struct judged_case {
    std::size_t held;
    double judged;
  };
  const judged_case cases[] = {{10000, 10000}, {16384, 16384}, {20000, 4096}, {80000, 10000},
                               {window_choice::look_ahead - 8, (window_choice::look_ahead - 8) / 8},
                               {window_choice::look_ahead, 32768}};
  const bytes voice = voiced(window_choice::look_ahead);
  window_choice fixed(128, nullptr);
  size_target one_bit(128, 1.0);
  for (const judged_case& c : cases) {
    const std::span<const std::uint8_t> held(voice.data(), c.held);
    const window_choice::verdict found = fixed.judge(held, 2.0, &one_bit);
    EXPECT_EQ(found.target_bits, c.judged) << c.held;
  }
}

TEST(HeldInput, HoldsNoMoreThanTheLookAhead) {
  held_input held;
  const bytes piece(100000, 7);
  EXPECT_EQ(held.hold(piece.data(), piece.size()), piece.size());
  EXPECT_FALSE(held.full());
  EXPECT_EQ(held.hold(piece.data(), piece.size()), window_choice::look_ahead - piece.size());
  EXPECT_TRUE(held.full());
  EXPECT_TRUE(held.whole());
  EXPECT_EQ(held.samples().size(), std::size_t{window_choice::look_ahead});
  held.release();
  EXPECT_TRUE(held.samples().empty());
}

}  // namespace
}  // namespace zovik::testing
