#include "transform/program_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "transform/program_interpreter.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::raw_values;

class program_plan_test : public transform_testing::transform_test {
 protected:
  void SetUp() override {
    transform_test::SetUp();
    use_window_size(256);
  }

  // Runs `words` word by word and through a plan from the same S and D and
  // expects both arrays alike afterwards.
  void expect_plan_agrees(const std::vector<std::int16_t>& words, const std::vector<fixed>& S0,
                          const std::vector<fixed>& D0, const char* what) {
    auto S_words = S0, D_words = D0, S_plan = S0, D_plan = D0;
    interpret_program(words.data(), S_words.data(), D_words.data());
    const detail::program_plan plan(words.data());
    ASSERT_TRUE(plan.usable()) << what;
    plan.run(S_plan.data(), D_plan.data());
    EXPECT_EQ(raw_values(S_plan.data(), 256), raw_values(S_words.data(), 256)) << what;
    EXPECT_EQ(raw_values(D_plan.data(), 256), raw_values(D_words.data(), 256)) << what;
  }
};

std::vector<fixed> random_block(std::mt19937& rng) {
  std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
  std::vector<fixed> block(256);
  for (auto& v : block) v = fixed::from_raw(any(rng));
  return block;
}

// A program of a few passes, each made of blocks of operations of one code
// laid out as the plan likes to find them: `count` repetitions of `length`
// operations whose destination rises by 1 and whose sources rise or fall by
// 1, every repetition moving by its own steps. Blocks overlap at random, so
// passes also write entries twice; lengths and steps are such that some
// blocks are runs, some nests and some neither. Copies and moves onto the
// entry itself come both right after synchronisation and after other
// writes.
std::vector<std::int16_t> random_program(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int codes[] = {op_copy, op_move, op_add, op_sub, op_rotate};
  const int lengths[] = {1, 1, 2, 3, 4, 5, 8, 12, 16, 24};
  std::vector<std::int16_t> words;
  const int passes = pick(1, 8);
  for (int p = 0; p < passes; ++p) {
    const int blocks = pick(1, 6);
    for (int bl = 0; bl < blocks; ++bl) {
      const int code = codes[pick(0, 4)];
      const int length = lengths[pick(0, 9)], count = pick(1, 6);
      const int sa = pick(0, 3) == 0 ? pick(-3, 3) : (pick(0, 1) ? 1 : -1);
      const int sb = pick(0, 1) ? 1 : -1;
      const int step_d = length + pick(0, 9), step_a = pick(-20, 20), step_b = pick(-20, 20);
      const int d0 = pick(0, 255), a0 = pick(0, 255), b0 = pick(0, 255);
      const bool onto_itself = code == op_move && pick(0, 2) == 0;
      for (int r = 0; r < count; ++r)
        for (int k = 0; k < length; ++k) {
          const int d = d0 + r * step_d + k;
          const int a = onto_itself ? d : a0 + r * step_a + sa * k, b = b0 + r * step_b + sb * k;
          if (d > 255 || a < 0 || a > 255 || b < 0 || b > 255) continue;
          words.push_back(std::int16_t(code));
          words.push_back(std::int16_t(d));
          if (code == op_move) words.push_back(std::int16_t(a));
          if (code == op_add || code == op_sub || code == op_rotate) {
            words.push_back(std::int16_t(a));
            words.push_back(std::int16_t(b));
          }
          if (code == op_rotate) {
            words.push_back(std::int16_t(pick(0, 1027)));
            words.push_back(std::int16_t(pick(0, 1027)));
          }
        }
    }
    if (p + 1 == passes) break;
    if (pick(0, 3) == 0) {
      words.push_back(op_sync_all);
    } else {
      const int first = pick(0, 255);
      words.insert(words.end(), {op_sync_range, std::int16_t(first), std::int16_t(pick(first - 2, 255))});
    }
  }
  words.push_back(op_end);
  return words;
}

TEST_F(program_plan_test, RandomProgramsRunAsWordByWord) {
  std::mt19937 rng(21);
  std::size_t in_nests = 0, listed = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const auto words = random_program(rng);
    const detail::program_plan plan(words.data());
    in_nests += plan.operations_in_nests();
    listed += plan.operations() - plan.operations_in_nests();
    expect_plan_agrees(words, random_block(rng), random_block(rng), "random program");
    if (HasFailure()) {
      ADD_FAILURE() << "trial " << trial;
      return;
    }
  }
  // Both ways of running operations were exercised.
  EXPECT_GT(in_nests, 10000u);
  EXPECT_GT(listed, 1000u);
}

// Copies that must run: at the start (D is the caller's), and after a write
// to the entry that no synchronisation covered. D[0] and D[1] start at -1.
TEST_F(program_plan_test, CopiesRunUnlessTheEntryAlreadyAgrees) {
  const std::vector<std::int16_t> words = {
      1, 0,                   // D0 = S0 = 0: D0 was -1, the copy must run
      3, 1, 2, 3,             // D1 = 200 + 300
      11, 0, 0,               // S0 = D0 (agrees already)
      1, 0,                   // changes nothing: may be dropped
      1, 1,                   // D1 = S1 = 100: S1 was never synchronised
      2, 2, 2,                // a move onto itself is a copy that must run
      0};
  std::vector<fixed> S0(256), D0(256, fixed::from_raw(-1));
  for (int i = 0; i < 256; ++i) S0[i] = fixed::from_raw(100 * i);
  expect_plan_agrees(words, S0, D0, "copies");
  auto S = S0, D = D0;
  const detail::program_plan plan(words.data());
  plan.run(S.data(), D.data());
  EXPECT_EQ(raw_values(D.data(), 4), (std::vector<std::int32_t>{0, 100, 200, -1}));
  EXPECT_EQ(plan.operations(), 4u);  // the copy after the synchronisation is gone
}

// The stored programs lose all their copies: each copies an entry that the
// preceding synchronisation left agreeing (so do the forward program's moves
// of an entry onto itself, whose bit-reversed index is its own). What is
// left runs almost entirely in nests.
TEST_F(program_plan_test, TheStoredProgramsRunInNests) {
  for (const auto* program : {&dct256_program, &idct256_program}) {
    const detail::program_plan plan(program->data());
    ASSERT_TRUE(plan.usable());
    EXPECT_EQ(plan.operations(), program == &dct256_program ? 3588u - 642u - 16u : 3588u - 642u);
    EXPECT_GT(plan.operations_in_nests(), plan.operations() * 9 / 10);
  }
}

TEST_F(program_plan_test, OperandsOutsideTheArraysAreNotPlanned) {
  const std::vector<std::vector<std::int16_t>> programs = {
      {1, 256, 0}, {2, 0, -1, 0}, {3, 0, 1, 300, 0}, {8, 0, 1, 2, 1028, 1, 0}, {11, 0, 256, 0}};
  for (const auto& words : programs) EXPECT_FALSE(detail::program_plan(words.data()).usable()) << words[0];
  // An empty range names nothing.
  EXPECT_TRUE(detail::program_plan(std::vector<std::int16_t>{11, 300, 0, 0}.data()).usable());
}

}  // namespace
}  // namespace zovik
