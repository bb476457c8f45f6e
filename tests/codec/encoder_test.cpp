#include <gtest/gtest.h>

#include "codec_harness.h"

namespace zovik::testing {
namespace {

// Zero bits are the end token of a block whose coefficients are all "no
// change": the low band's escape codeword and a 0 bit.
const std::string end_token = "00010011 0";

std::string repeat(const std::string& bits, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += bits;
  return all;
}

bytes concat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Encoder, InputWithoutFramesGivesTheHeaderAlone) {
  const codec_run run = run_encode(mono8({}), 256);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.output, zk7_header(8000, 0, 256));
  EXPECT_EQ(run.out, "Samples processed:\n0\n");
  EXPECT_EQ(run.err, "");
}

TEST(Encoder, SilenceCodesEveryBlockAsOneEndToken) {
  // 600 frames of 128 are three blocks of 256 (the last completed with
  // silence). Silence maps to 0, transforms to 0 and never differs from the
  // reconstruction, so every row is all 128.
  const codec_run run = run_encode(mono8(bytes(600, 128)), 256);
  EXPECT_EQ(run.output, concat(zk7_header(8000, 600, 256), from_bits(repeat(end_token, 3))));
}

TEST(Encoder, OneSampleBlocksAreCodedAsWorkedOut) {
  // With N = 1 the transform gives the sample itself, (s - 128) * 8 raw, and
  // each value is v = 128 + ((d + 4) >> 3) with d the difference from the
  // reconstruction r, which then grows by (v - 128) * 8:
  //   s = 136: d =   64 -> v = 136, r =   64   literal 136: 110000
  //   s = 128: d =  -64 -> v = 120, r =    0   literal 120: 110001
  //   s = 128: d =    0 -> v = 128, r =    0   literal 128: 1101 (the end token costs 9)
  //   s =   0: d =-1024 -> v =   0, r =-1024   literal 0:   110011111
  //   s = 255: d = 2040 -> v = 383, r = 1016   large value d = 255: escape 00010011,
  //                                            11, class 00, field 511 = 111111111
  const codec_run run = run_encode(mono8({136, 128, 128, 0, 255}), 1);
  const std::string bits = "110000 110001 1101 110011111 00010011 11 00 111111111";
  EXPECT_EQ(run.output, concat(zk7_header(8000, 5, 1), from_bits(bits)));
  EXPECT_EQ(run.out, "Samples processed:\n1\r5\n");
}

TEST(Encoder, ProgressCountsWholeBlocks) {
  const bytes thousand = mono8(bytes(1000, 128));
  EXPECT_EQ(run_encode(thousand, 256).out, progress_text("Samples processed:\n", {256, 512, 768, 1024}, 1024));
  // The step is 273: a count is shown when it passes 0, 273, 546 and 819.
  EXPECT_EQ(run_encode(thousand, 100).out, progress_text("Samples processed:\n", {100, 300, 600, 900}, 1000));
}

TEST(Encoder, BytesBehindTheDataChunkAreEncodedAsSamples) {
  bytes samples = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
  const bytes list_chunk = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
  const codec_run trailing = run_encode(concat(mono8(samples), list_chunk), 4);
  const codec_run whole = run_encode(mono8(concat(samples, list_chunk)), 4);
  // Same blocks; only the declared count differs.
  EXPECT_EQ(bytes(trailing.output.begin(), trailing.output.begin() + 18), zk7_header(8000, 10, 4));
  EXPECT_EQ(bytes(trailing.output.begin() + 18, trailing.output.end()),
            bytes(whole.output.begin() + 18, whole.output.end()));
}

TEST(Encoder, WideAndStereoInputIsEncodedAsItsEightBitMonoFold) {
  const bytes values = {0, 17, 128, 129, 200, 255, 64, 127, 3, 250, 128, 90};
  std::vector<int> wide;
  std::vector<int> stereo;
  for (std::uint8_t v : values) {
    wide.push_back((v - 128) * 256 + (v >= 128 ? 255 : 0));  // truncates back to v
    stereo.push_back(v);
    stereo.push_back(v);
  }
  const bytes expected = run_encode(mono8(values), 5).output;
  for (const bytes& input : {pcm_wave(wide, 8000, 1, 16), pcm_wave(stereo, 8000, 2, 8)})
    EXPECT_EQ(run_encode(input, 5).output, expected);
}

TEST(Encoder, SampleRateKeepsItsLowSixteenBits) {
  const codec_run run = run_encode(pcm_wave({128}, 96000, 1, 8), 8);
  EXPECT_EQ(bytes(run.output.begin(), run.output.begin() + 18), zk7_header(30464, 1, 8));
}

TEST(Encoder, BadWaveHeaderIsRefusedAndNothingIsWritten) {
  const codec_run run = run_encode(bytes{'R', 'I', 'F', 'X'}, 256);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.err, "Bad .wav header => exiting.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.output.empty());
}

}  // namespace
}  // namespace zovik::testing
