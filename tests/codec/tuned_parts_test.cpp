// The parts the tuned encoder is made of, each on its own rule: the size it
// aims at, how a stream's lambda is steered toward it, how the choice of
// window size narrows, and how much of a short input is held.
#include <gtest/gtest.h>

#include <cmath>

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

// The steering moves log lambda by 4 times the logarithm of the ratio of
// bits to target (each with 4000 bits added) plus 0.05 times the sum of
// those logarithms so far, from log 3, within [-4, 6].
TEST(LambdaSteering, MovesWithTheMissAndItsSumWithinItsRange) {
  const lambda_steering fixed(3.0, 7.5);
  EXPECT_FALSE(fixed.steered());
  EXPECT_EQ(fixed.lambda(), 7.5);

  lambda_steering on_target(3.0, -1);
  on_target.steer(6000, 6000.0);
  EXPECT_DOUBLE_EQ(on_target.lambda(), 3.0);

  lambda_steering twice_over(3.0, -1);
  twice_over.steer(12000, 4000.0);  // (12000 + 4000) / (4000 + 4000) = 2
  EXPECT_NEAR(twice_over.log_lambda(), std::log(3.0) + 4.05 * std::log(2.0), 1e-12);
  twice_over.steer(12000, 4000.0);
  EXPECT_NEAR(twice_over.log_lambda(), std::log(3.0) + 4.10 * std::log(2.0), 1e-12);

  lambda_steering far_over(3.0, -1);
  far_over.steer(1000000000, 0.0);
  EXPECT_DOUBLE_EQ(far_over.log_lambda(), 6.0);
  lambda_steering far_under(3.0, -1);
  far_under.steer(0, 1e9);
  EXPECT_DOUBLE_EQ(far_under.log_lambda(), -4.0);
}

// Five sizes, three after 2^15 samples, two after 2^16, and at 2^17 the
// last narrowing, where one is to be chosen.
TEST(WindowChoice, NarrowsOnItsScheduleToOne) {
  window_choice choice(0, lambda_steering(4.0, 4.0), nullptr);
  ASSERT_TRUE(choice.ok());
  EXPECT_EQ(choice.streams_left(), 5u);
  const bytes samples = voiced(window_choice::look_ahead);
  std::uint32_t coded = 0;
  const std::size_t left_after[] = {3, 2, 2};
  for (std::size_t step = 0; step < 3; ++step) {
    const std::uint32_t point = choice.next_narrowing();
    choice.code(samples.data() + coded, point - coded, nullptr);
    coded = point;
    EXPECT_EQ(choice.narrow(4.0), step == 2) << point;
    EXPECT_EQ(choice.streams_left(), left_after[step]) << point;
  }
  EXPECT_EQ(coded, window_choice::look_ahead);

  const window_choice fixed(100, lambda_steering(4.0, 4.0), nullptr);
  ASSERT_EQ(fixed.sizes().size(), 1u);
  EXPECT_EQ(fixed.sizes()[0], 100);
  EXPECT_EQ(fixed.streams_left(), 1u);
}

TEST(HeldInput, HoldsNoMoreThanTheLookAhead) {
  held_input held;
  const bytes piece(100000, 7);
  held.hold(piece.data(), piece.size());
  held.hold(piece.data(), piece.size());
  EXPECT_TRUE(held.whole());
  EXPECT_EQ(held.samples().size(), std::size_t{window_choice::look_ahead});
  held.release();
  EXPECT_TRUE(held.samples().empty());
}

}  // namespace
}  // namespace zovik::testing
