/*
 * Checks the forward and inverse 256-point DCT programs, which are flat arrays of operation codes
 * and operands ended by a word that is not positive. The structural tests cut such an array into
 * passes with parse and compare passes with literal operations or with the other program's. The
 * numerical test instead interprets the words directly in run_exact. There, operations read S and
 * write D, and only a synchronising operation copies D back to S, so no operation sees a result of
 * its own pass. A separate table of short word lists pins down what is_runnable accepts and
 * refuses.
 */
#include "transform/dct256_programs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace zovik {
namespace {

using operation = std::vector<int>;  // code, then operands
using pass = std::vector<operation>;  // its operations, the closing sync last

// The count excludes the code itself, so an operation takes 1 + operands_of(code) words. An
// unknown code fails the test but counts as having no operands, so a caller still moves on by one
// word.
int operands_of(int code) {
  switch (code) {
    case op_copy: return 1;
    case op_move: return 2;
    case op_add:
    case op_sub: return 3;
    case op_rotate: return 5;
    case op_sync_all: return 0;
    case op_sync_range: return 2;
  }
  ADD_FAILURE() << "invalid code " << code;
  return 0;
}

// Splits a program into passes; the last pass is the one the end word closes.
struct parsed_program {
  std::vector<pass> passes;
  std::size_t end_word = 0;  // position of the end word
};

// Reads up to the first word that is zero or negative and has no other bound, so the words must
// hold an end word. A synchronising operation stays in the pass it closes and opens the next one;
// a program ending in one would therefore yield an empty last pass.
parsed_program parse(const dct256_words& words) {
  parsed_program program;
  program.passes.emplace_back();
  std::size_t at = 0;
  while (words[at] > 0) {
    const int code = words[at];
    operation op(words.begin() + long(at), words.begin() + long(at) + 1 + operands_of(code));
    at += op.size();
    program.passes.back().push_back(op);
    if (code == op_sync_all || code == op_sync_range) program.passes.emplace_back();
  }
  program.end_word = at;
  return program;
}

// Mirrors the low eight bits, bit b going to bit 7 - b: 1 becomes 128 and 3 becomes 192. Applying
// it twice gives i back.
int bitrev8(int i) {
  int r = 0;
  for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
  return r;
}

class programs : public ::testing::TestWithParam<const dct256_words*> {};

TEST_P(programs, HaveTheirSizeAndCountOfEachCode) {
  const dct256_words& words = *GetParam();
  const parsed_program program = parse(words);
  EXPECT_EQ(program.passes.size(), 51u);
  EXPECT_EQ(program.end_word, 14744u);
  EXPECT_EQ(words.size(), 14745u);
  EXPECT_EQ(words.back(), 0);
  std::map<int, int> count;
  int operations = 0;
  for (const pass& p : program.passes)
    for (const operation& op : p) ++count[op[0]], ++operations;
  EXPECT_EQ(operations, 3638);
  // The counts agree with the other totals. With 1 + operands words each, 642 * 2 + 256 * 3 + 896
  // * 4 + 896 * 4 + 898 * 6 + 7 * 1 + 43 * 3 = 14744, the position of the end word, and the 7 + 43
  // synchronisations separate 51 passes.
  const std::map<int, int> expected = {{1, 642}, {2, 256}, {3, 896}, {4, 896},
                                       {8, 898}, {10, 7},  {11, 43}};
  EXPECT_EQ(count, expected);
  // Only the last pass lacks a synchronising operation.
  for (std::size_t k = 0; k + 1 < program.passes.size(); ++k) {
    const int last = program.passes[k].back()[0];
    EXPECT_TRUE(last == op_sync_all || last == op_sync_range) << "pass " << k;
  }
  const int closing = program.passes.back().back()[0];
  EXPECT_NE(closing, op_sync_all);
  EXPECT_NE(closing, op_sync_range);
}

TEST_P(programs, AreRunnableWithoutChecks) { EXPECT_TRUE(is_runnable(GetParam()->data(), GetParam()->size())); }

INSTANTIATE_TEST_SUITE_P(BothDirections, programs, ::testing::Values(&dct256_program, &idct256_program));

// One fault each: the batched interpreters would read or write outside
// their arrays, or run on past the words.
TEST(RunnablePrograms, RefuseWhatTheBatchedInterpretersCannotRun) {
  // Accepted and refused cases meet at the limits: entry 255 passes and 256 does not, cosine 1027
  // passes and 1028 does not. A range whose first entry exceeds its last, such as 300 to -5,
  // copies nothing, so its ends need not lie inside the arrays.
  const struct {
    const char* fault;
    std::vector<std::int16_t> words;
    bool runnable;
  } cases[] = {
      {"every code, in range", {1, 255, 2, 0, 255, 3, 1, 2, 3, 4, 3, 2, 1, 8, 0, 1, 2, 0, 1027, 10, 11, 0, 255, 0}, true},
      {"an empty range names nothing", {11, 300, -5, 0}, true},
      {"ends at a negative code", {1, 0, -3}, true},
      {"an empty program", {0}, true},
      {"a destination past the arrays", {1, 256, 0}, false},
      {"a negative source", {2, 0, -1, 0}, false},
      {"a second source past the arrays", {3, 0, 1, 256, 0}, false},
      {"a cosine past male_cos", {8, 0, 1, 2, 1028, 1, 0}, false},
      {"a negative cosine", {8, 0, 1, 2, 1, -1, 0}, false},
      {"a range past the arrays", {11, 0, 256, 0}, false},
      {"a range starting below the arrays", {11, -1, 3, 0}, false},
      {"an invalid code", {1, 0, 5, 0}, false},
      {"no end word", {1, 0, 1, 1}, false},
      {"operands cut off", {3, 0, 1}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_runnable(c.words.data(), c.words.size()), c.runnable) << c.fault;
}

TEST(ForwardProgram, FirstPassSplitsAllEntriesIntoSumsAndMirroredDifferences) {
  const pass first = parse(dct256_program).passes[0];
  ASSERT_EQ(first.size(), 257u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(first[i], (operation{3, i, i, 255 - i}));
  // The upper half takes the differences in mirrored order: entry 128 becomes S[127] - S[128], and
  // entry 255 becomes S[0] - S[255].
  for (int i = 128; i < 256; ++i) EXPECT_EQ(first[i], (operation{4, i, 255 - i, i}));
  EXPECT_EQ(first[256], operation{10});
}

TEST(ForwardProgram, TellingPassesHoldTheirRows) {
  const parsed_program program = parse(dct256_program);
  // Passes 0-6 split, 7 starts, 8 is B(4, 1), 9 closes block 4 and opens
  // block 8, 10-13 work on block 8, 14-17 are B(16, 1), R(16, 1), B(16, 2), R(16, 2).
  const pass start = {{8, 0, 0, 1, 128, 128}, {8, 1, 0, 1, 128, 384}, {8, 2, 2, 3, 832, 64},
                      {8, 3, 3, 2, 192, 448},  {1, 4},
                      {8, 5, 5, 6, 384, 896},  {8, 6, 6, 5, 896, 128}, {1, 7},
                      {11, 4, 7}};
  // The copies of 8, 9, 14 and 15 look idle but are needed: the closing range copies all of D[8]
  // to D[15] into S, and without them it would bring back values from an earlier pass.
  const pass close4_open8 = {{8, 4, 4, 7, 800, 32},      {8, 5, 5, 6, 928, 160},   {8, 6, 6, 5, 96, 352},
                             {8, 7, 7, 4, 224, 480},     {1, 8},                   {1, 9},
                             {8, 10, 10, 13, 384, 896},  {8, 11, 11, 12, 384, 896}, {8, 12, 12, 11, 896, 128},
                             {8, 13, 13, 10, 896, 128},  {1, 14},                  {1, 15},
                             {11, 8, 15}};
  // Partners mirror each other within the block, their indices adding up to 16 + 31 = 47, as 17
  // with 30 and 22 with 25. Both rotations of a pair read the old values, since neither writes S.
  const pass rotation16_2 = {{1, 16},
                             {8, 17, 17, 30, 480, 800}, {8, 18, 18, 29, 288, 480}, {1, 19}, {1, 20},
                             {8, 21, 21, 26, 352, 928}, {8, 22, 22, 25, 416, 352}, {1, 23}, {1, 24},
                             {8, 25, 25, 22, 96, 352},  {8, 26, 26, 21, 864, 96},  {1, 27}, {1, 28},
                             {8, 29, 29, 18, 224, 480}, {8, 30, 30, 17, 992, 224}, {1, 31},
                             {11, 16, 31}};
  EXPECT_EQ(program.passes[7], start);
  EXPECT_EQ(program.passes[9], close4_open8);
  EXPECT_EQ(program.passes[17], rotation16_2);
}

TEST(ForwardProgram, LastPassReordersByBitReversal) {
  const pass last = parse(dct256_program).passes[50];
  ASSERT_EQ(last.size(), 256u);
  // The literal entries check the order independently of bitrev8, which the loop below relies on.
  EXPECT_EQ(last[0], (operation{2, 0, 0}));
  EXPECT_EQ(last[1], (operation{2, 128, 1}));
  EXPECT_EQ(last[2], (operation{2, 64, 2}));
  EXPECT_EQ(last[3], (operation{2, 192, 3}));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(last[i], (operation{2, bitrev8(i), i}));
}

TEST(InverseProgram, BeginsWithTheReorderingAndTheTransposedClosingRotations) {
  const parsed_program program = parse(idct256_program);
  const pass& first = program.passes[0];
  ASSERT_EQ(first.size(), 257u);
  EXPECT_EQ(first[0], (operation{2, 255, 255}));
  // Bit reversal is its own inverse, so transposing these moves gives the same set again, here run
  // through from source 255 down to 0: source 254 goes to 127, as in the forward pass.
  EXPECT_EQ(first[1], (operation{2, 127, 254}));
  EXPECT_EQ(first[2], (operation{2, 191, 253}));
  EXPECT_EQ(first[255], (operation{2, 0, 0}));
  EXPECT_EQ(first[256], operation{10});
  const pass& second = program.passes[1];
  // The partners add up to 128 + 255 = 383 and the two cosine indices to 256. As c(256 - u) is the
  // sine belonging to c(u), the squares of both factors sum to 1.
  EXPECT_EQ(second[0], (operation{8, 255, 255, 128, 255, 1}));
  EXPECT_EQ(second[1], (operation{8, 254, 254, 129, 127, 129}));
  EXPECT_EQ(second[2], (operation{8, 253, 253, 130, 191, 65}));
}

TEST(InverseProgram, EndsWithTheFirstSplitPassReversed) {
  const parsed_program program = parse(idct256_program);
  const pass& last = program.passes[50];
  ASSERT_EQ(last.size(), 256u);
  // A sum and difference of the same two entries form a symmetric matrix, so transposing leaves
  // these operations unchanged and only their order is reversed.
  EXPECT_EQ(last.back(), (operation{3, 0, 0, 255}));
  EXPECT_EQ(last.front(), (operation{4, 255, 0, 255}));
  EXPECT_EQ(idct256_program[program.end_word], 0);
}

// Transposing moves each synchronisation one pass along: inverse pass k
// (the transpose of forward pass 50 - k) ends as forward pass 49 - k did.
TEST(InverseProgram, EachPassEndsWithTheSynchronisationOfTheForwardPassBefore) {
  const parsed_program forward = parse(dct256_program), inverse = parse(idct256_program);
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(inverse.passes[k].back(), forward.passes[49 - k].back()) << "inverse pass " << k;
    // Inverse pass 0 has one operation more than forward pass 50, 257 against 256, because it
    // gains a synchronisation that the last forward pass lacks. The other passes compared have one
    // on both sides.
    EXPECT_EQ(inverse.passes[k].size(), forward.passes[50 - k].size() - (k == 0 ? -1 : 0)) << k;
  }
}

// The programs run in double precision with exact cosines: the forward one
// must be the DCT-II with its first coefficient weighted by 1/sqrt(2), the
// inverse one its transpose. This checks every operand of every word.
std::vector<double> run_exact(const dct256_words& words, std::vector<double> S) {
  std::vector<double> D(256, 0.0);
  const auto c = [](int u) { return std::cos(u * 3.141592653589793 / 512); };
  for (std::size_t at = 0; words[at] > 0;) {
    // Six words hold the longest operation, a rotation with its code and five operands.
    std::array<int, 6> w{};
    for (int k = 0; k <= operands_of(words[at]); ++k) w[k] = words[at + k];
    at += 1 + operands_of(w[0]);
    switch (w[0]) {
      case op_copy: D[w[1]] = S[w[1]]; break;
      case op_move: D[w[1]] = S[w[2]]; break;
      case op_add: D[w[1]] = S[w[2]] + S[w[3]]; break;
      case op_sub: D[w[1]] = S[w[2]] - S[w[3]]; break;
      case op_rotate: D[w[1]] = c(w[4]) * S[w[2]] + c(w[5]) * S[w[3]]; break;
      case op_sync_all: S = D; break;
      // Both ends are included, and a first entry above the last copies nothing.
      case op_sync_range:
        for (int i = w[1]; i <= w[2]; ++i) S[i] = D[i];
        break;
    }
  }
  // The result is in D, not S, because the last pass has no synchronisation to copy it over.
  return D;
}

double dct_basis(int k, int i) { return std::cos((2 * k + 1) * i * 3.141592653589793 / 512); }

// Both programs are linear, so unit vectors reveal their matrices. The step of 7 tries 37 of the
// 256 columns, among them column 0, the one the inverse weights by sqrt(0.5).
TEST(Programs, ComputeTheDctAndItsTransposeInExactArithmetic) {
  // Column j of each program's matrix is its response to unit vector j.
  for (int j = 0; j < 256; j += 7) {
    std::vector<double> unit(256, 0.0);
    unit[j] = 1;
    const auto forward = run_exact(dct256_program, unit);
    const auto inverse = run_exact(idct256_program, unit);
    for (int i = 0; i < 256; ++i) {
      const double weight = i == 0 ? std::sqrt(0.5) : 1.0;
      // forward: D[i] = weight(i) * cos((2j + 1) i pi / 512) for input j
      EXPECT_NEAR(forward[i], weight * dct_basis(j, i), 1e-9) << "forward i = " << i << ", j = " << j;
      // inverse: x[k] = weight(j) * cos((2k + 1) j pi / 512) for coefficient j
      const double inverse_weight = j == 0 ? std::sqrt(0.5) : 1.0;
      // The arguments of dct_basis are swapped against the forward check, and the weight follows
      // the input index j instead of the output index: this is what makes the inverse the
      // transpose.
      EXPECT_NEAR(inverse[i], inverse_weight * dct_basis(i, j), 1e-9) << "inverse k = " << i << ", j = " << j;
    }
  }
}

}  // namespace
}  // namespace zovik
