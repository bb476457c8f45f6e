#include "testing/program_interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "transform/dct256_programs.h"
#include "transform/kernels.h"
#include "transform/slot_program.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

using transform_testing::raw_values;

// S as 0, 100, 200, ... and D as -1s, so that what each operation read and
// what it left alone both show.
struct arrays {
  std::vector<fixed> S = std::vector<fixed>(256), D = std::vector<fixed>(256, fixed::from_raw(-1));
  arrays() {
    for (int i = 0; i < 256; ++i) S[i] = fixed::from_raw(100 * i);
  }
};

// Hand-made programs, each with the D it must leave (entries 0 to 3) and
// the invalid codes it meets. male_cos[512] = -1024, [1] = 1023.
struct tiny_program {
  const char* name;
  std::vector<std::int16_t> words;
  std::vector<std::int32_t> D;
  std::vector<std::int16_t> invalid;
};

const tiny_program tiny_programs[] = {
    {"copy", {1, 2, 0}, {-1, -1, 200, -1}, {}},
    {"move", {2, 0, 3, 0}, {300, -1, -1, -1}, {}},
    {"add and sub", {3, 0, 1, 2, 4, 1, 1, 2, 0}, {300, -100, -1, -1}, {}},
    // -1024 * 100 / 1024 = -100; 1023 * 200 / 1024 = 199.8, down to 199
    {"rotate", {8, 3, 1, 2, 512, 1, 0}, {-1, -1, -1, -100 + 199}, {}},
    // -1024 * 100 = -102400 exactly; 1023 * -100 = -99.9 rounds down to -100
    {"rotate rounds down", {4, 0, 0, 1, 11, 0, 0, 8, 1, 0, 0, 512, 1, 0}, {-100, 100 - 100, -1, -1}, {}},
    // 1023 * 100 / 1024 = 99.9 and 1023 * 200 / 1024 = 199.8, both rounded down
    {"rotate rounds both products down", {8, 3, 1, 2, 1, 1, 0}, {-1, -1, -1, 99 + 199}, {}},
    // D0 = 0 - 700; then 1023 * -700 / 1024 = -699.3 twice, each down to -700
    {"negative products round toward minus infinity", {4, 0, 0, 7, 11, 0, 0, 8, 1, 0, 0, 1, 1, 0}, {-700, -1400, -1, -1}, {}},
    {"sync range then read back", {3, 0, 1, 2, 11, 0, 0, 2, 1, 0, 0}, {300, 300, -1, -1}, {}},
    {"empty range copies nothing", {3, 0, 1, 2, 11, 1, 0, 2, 1, 0, 0}, {300, 0, -1, -1}, {}},
    {"sync all", {3, 3, 1, 2, 10, 2, 0, 3, 0}, {300, -1, -1, 300}, {}},
    // add D0 = 300, then copy D0 = 0; sub D1 = 100, then move D1 = S2 = 200
    {"the later write to an entry wins", {3, 0, 1, 2, 1, 0, 4, 1, 2, 1, 2, 1, 2, 0}, {0, 200, -1, -1}, {}},
    {"a negative code ends", {1, 1, -7, 1, 2, 0}, {-1, 100, -1, -1}, {}},
    // After code 5 the word 1 is a code: op_copy of entry 3.
    {"invalid codes", {5, 1, 3, 12, 0}, {-1, -1, -1, 300}, {5, 12}},
    {"every invalid code", {6, 7, 9, 32767, 0}, {-1, -1, -1, -1}, {6, 7, 9, 32767}},
};

TEST(WordInterpreter, RunsEachOperationAsWritten) {
  for (const auto& c : tiny_programs) {
    arrays a;
    EXPECT_EQ(interpret_program(c.words.data(), a.S.data(), a.D.data()), c.invalid) << c.name;
    EXPECT_EQ(raw_values(a.D.data(), 4), c.D) << c.name;
  }
}

TEST(WordInterpreter, LeavesTheForwardCoefficientsInBitReversedOrderInS) {
  std::mt19937 rng(7);
  arrays a;
  a.S = transform_testing::random_samples(rng, 256);
  ASSERT_TRUE(interpret_program(dct256_program.data(), a.S.data(), a.D.data()).empty());
  for (int i = 0; i < 256; ++i) {
    int reversed = 0;
    for (int b = 0; b < 8; ++b) reversed |= ((i >> b) & 1) << (7 - b);
    EXPECT_EQ(a.D[reversed], a.S[i]) << i;
  }
}

TEST(WordInterpreter, LeavesWhatTheLastSplitOfTheInverseCombinesInS) {
  std::mt19937 rng(8);
  arrays a;
  a.S = transform_testing::random_samples(rng, 256);
  ASSERT_TRUE(interpret_program(idct256_program.data(), a.S.data(), a.D.data()).empty());
  for (int i = 0; i < 128; ++i) EXPECT_EQ(a.D[i].raw, a.S[i].raw + a.S[255 - i].raw) << i;
  for (int i = 128; i < 256; ++i) EXPECT_EQ(a.D[i].raw, a.S[255 - i].raw - a.S[i].raw) << i;
}

// Passes of random operations with random operands, closed by random
// synchronisations (empty ranges among them): every code, entries written
// twice in a pass, values read back after a synchronisation.
std::vector<std::int16_t> random_program(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int codes[] = {op_copy, op_move, op_add, op_sub, op_rotate};
  std::vector<std::int16_t> words;
  const auto put = [&](int word) { words.push_back(std::int16_t(word)); };
  const int passes = pick(1, 8);
  for (int p = 0; p < passes; ++p) {
    for (int op = pick(1, 60); op > 0; --op) {
      const int code = codes[pick(0, 4)];
      put(code);
      for (int k = 0; k < operands_of(code); ++k) put(k < 3 ? pick(0, 255) : pick(0, program_cosines - 1));
    }
    if (p + 1 == passes) break;
    if (pick(0, 3) == 0) {
      put(op_sync_all);
    } else {
      const int first = pick(0, 255);
      put(op_sync_range), put(first), put(pick(first - 2, 255));
    }
  }
  put(op_end);
  return words;
}

// Each processor's kernel against the word interpreter: D starting at zero,
// and a block of arbitrary 32-bit values in every lane, for a full group of
// blocks and for a short one (which a kernel may run in fewer lanes).
void expect_kernel_agrees(const detail::transform_kernels& kernels, const std::vector<std::int16_t>& words,
                          std::mt19937& rng, const std::string& what) {
  ASSERT_TRUE(is_runnable(words.data(), words.size())) << what;
  const slot_program_buffer resolved(words.data());
  for (const std::size_t blocks : {kernels.lanes, 1 + kernels.lanes / 4}) {
    const auto in = transform_testing::random_values(rng, 256 * blocks, transform_testing::value_kind::any);
    std::vector<fixed> out(in.size(), fixed::from_raw(-1));
    kernels.run_program(resolved.view(), in.data(), out.data(), blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
      std::vector<fixed> S(in.begin() + long(256 * b), in.begin() + long(256 * (b + 1))), D(256, fixed(0));
      interpret_program(words.data(), S.data(), D.data());
      EXPECT_EQ(std::vector<fixed>(out.begin() + long(256 * b), out.begin() + long(256 * (b + 1))), D)
          << what << ", " << blocks << " blocks, lane " << b;
    }
  }
}

class lane_kernel : public ::testing::TestWithParam<simd_path> {
 protected:
  const detail::transform_kernels& kernels = detail::kernels_for(GetParam());
};

TEST_P(lane_kernel, RunsTheTinyProgramsAsTheWordInterpreter) {
  std::mt19937 rng(20);
  for (const auto& c : tiny_programs)
    if (c.invalid.empty()) expect_kernel_agrees(kernels, c.words, rng, c.name);
}

TEST_P(lane_kernel, RunsRandomProgramsAsTheWordInterpreter) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 200 && !HasFailure(); ++trial)
    expect_kernel_agrees(kernels, random_program(rng), rng, "random program " + std::to_string(trial));
}

TEST_P(lane_kernel, RunsTheStoredProgramsAsTheWordInterpreter) {
  std::mt19937 rng(22);
  const std::vector<std::int16_t> forward(dct256_program.begin(), dct256_program.end());
  const std::vector<std::int16_t> inverse(idct256_program.begin(), idct256_program.end());
  expect_kernel_agrees(kernels, forward, rng, "forward program");
  expect_kernel_agrees(kernels, inverse, rng, "inverse program");
}

// Lanes without a block are not written back.
TEST_P(lane_kernel, WritesOnlyTheBlocksItIsGiven) {
  if (kernels.lanes < 2) GTEST_SKIP();
  std::mt19937 rng(23);
  const auto in = transform_testing::random_values(rng, 256 * kernels.lanes, transform_testing::value_kind::small);
  std::vector<fixed> out(in.size(), fixed::from_raw(-1));
  kernels.run_program(dct256_slots, in.data(), out.data(), 1);
  for (std::size_t i = 256; i < out.size(); ++i) ASSERT_EQ(out[i].raw, -1) << i;
}

INSTANTIATE_TEST_SUITE_P(PathsHere, lane_kernel, ::testing::ValuesIn(transform_testing::paths_here()),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace zovik
