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

// log2 lambda = start + 3 x excess + drift, the excess being log2 of the
// bits ahead of the target over what the target gives the next 12,000
// samples, read within -1..1; the drift grows by 0.03 x excess per 256
// samples of block. Here the target is 6000 bits over 12000 samples (so
// 6000 bits ahead), and 12000 bits are twice that: an excess of 1.
TEST(LambdaSteering, MovesWithTheExcessAndItsSumWithinItsRange) {
  const lambda_steering fixed(1.0, 7.5);
  EXPECT_FALSE(fixed.steered());
  EXPECT_EQ(fixed.lambda(), 7.5);

  lambda_steering on_target(1.0, -1);
  on_target.steer(6000, 6000.0, 12000, 256, 12000);
  EXPECT_EQ(on_target.log2_lambda(), 1.0);
  EXPECT_EQ(on_target.lambda(), 2.0);

  lambda_steering twice_over(1.0, -1);
  twice_over.steer(12000, 6000.0, 12000, 256, 12000);
  EXPECT_NEAR(twice_over.log2_lambda(), 1.0 + 3.0 + 0.03, 1e-12);
  twice_over.steer(12000, 6000.0, 12000, 128, 12000);  // half a block's drift
  EXPECT_NEAR(twice_over.log2_lambda(), 1.0 + 3.0 + 0.045, 1e-12);

  // Far over reads as an excess of 1; far under (the bits ahead all spent
  // and more) as -1.
  lambda_steering far_over(1.0, -1);
  far_over.steer(1000000000, 6000.0, 12000, 256, 12000);
  EXPECT_NEAR(far_over.log2_lambda(), 4.03, 1e-12);
  lambda_steering far_under(1.0, -1);
  far_under.steer(0, 60000.0, 12000, 256, 12000);
  EXPECT_NEAR(far_under.log2_lambda(), 1.0 - 3.03, 1e-12);

  // At a bound the steering stays there, and its sum does not grow.
  lambda_steering at_top(11.5, -1);
  at_top.steer(12000, 6000.0, 12000, 256, 12000);
  EXPECT_EQ(at_top.log2_lambda(), lambda_steering::largest_log2_lambda);
  at_top.steer(6000, 6000.0, 12000, 256, 12000);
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
