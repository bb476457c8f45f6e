#include <gtest/gtest.h>

#include <algorithm>

#include "codec_harness.h"

namespace zovik::testing {
namespace {

bytes concat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The five one-sample blocks worked out in the encoder's tests: they rebuild
// the samples 136, 128, 128, 0 and 255 exactly.
const std::string five_blocks = "110000 110001 1101 110011111 00010011 11 00 111111111";

TEST(Decoder, RebuildsWorkedOutBlocks) {
  const codec_run run = run_decode(concat(zk7_header(8000, 5, 1), from_bits(five_blocks)));
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.output, mono8({136, 128, 128, 0, 255}));
  EXPECT_EQ(run.out, "Samples generated:\n1\r5\n");
  EXPECT_EQ(run.err, "");
}

TEST(Decoder, ReservedFieldsAreIgnored) {
  const bytes plain = run_decode(concat(zk7_header(8000, 5, 1), from_bits(five_blocks))).output;
  EXPECT_EQ(run_decode(concat(zk7_header(8000, 5, 1, 0xffff, 0x1234), from_bits(five_blocks))).output, plain);
}

TEST(Decoder, HeaderAloneGivesSilenceUpToTheCount) {
  const codec_run run = run_decode(zk7_header(8000, 500, 256));
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.output, mono8(bytes(500, 128)));
  EXPECT_EQ(run.out, "Samples generated:\n0\n");
}

TEST(Decoder, SamplesBeyondTheCountAreDropped) {
  bytes extra = concat(zk7_header(8000, 3, 1), from_bits(five_blocks));
  extra.push_back(0x5a);  // more bytes decode as more blocks, also dropped
  const codec_run run = run_decode(extra);
  EXPECT_EQ(run.output, mono8({136, 128, 128}));
}

TEST(Decoder, ReconstructionIsClippedAndWrapsAsSixteenBitArithmetic) {
  // Class 2 value 4223 (field 8191) adds 4095 * 8 = 32760 raw per block. The
  // sample is (raw >> 3) + 128 in 16 bits: after 1..7 blocks it lies above
  // 255 and clips to 255; after 8 blocks raw >> 3 = 32760 and 32760 + 128
  // wraps to -32648, which clips to 0.
  std::string bits;
  for (int i = 0; i < 8; ++i) bits += "00010011 11 10 1111111111111";
  const codec_run rising = run_decode(concat(zk7_header(8000, 8, 1), from_bits(bits)));
  EXPECT_EQ(rising.output, mono8({255, 255, 255, 255, 255, 255, 255, 0}));

  // Class 0 field 0 is the value -128: -2048 raw, -256 + 128 clips to 0.
  EXPECT_EQ(run_decode(concat(zk7_header(8000, 1, 1), from_bits("00010011 11 00 000000000"))).output, mono8({0}));
  // Class 3 field 0 is the value -32640; -32768 * 8 wraps to 0 in 16 bits.
  EXPECT_EQ(run_decode(concat(zk7_header(8000, 1, 1), from_bits("00010011 11 11 000000000000000"))).output,
            mono8({128}));
}

struct refusal_case {
  bytes input;
  const char* out;  // after "" (nothing else is printed)
  const char* err;
};

TEST(Decoder, UnusableHeadersAreRefusedWithAnEmptyOutput) {
  bytes wrong_magic = zk7_header(8000, 10, 256);
  wrong_magic[5] = '3';
  const refusal_case cases[] = {
      {bytes(17, 0), "", "Error reading .zk7 header.\n"},
      {{}, "", "Error reading .zk7 header.\n"},
      {wrong_magic, "", "The input file format is invalid (not .zk7)\n"},
      {zk7_header(8000, 10, 257), "DCT window size = 257 greater than 256\n - format not supported.\n", ""},
      {zk7_header(8000, 10, 300), "DCT window size = 300 greater than 256\n - format not supported.\n", ""},
      {zk7_header(8000, 10, 32768), "DCT window size = 32768 greater than 256\n - format not supported.\n", ""},
      {zk7_header(8000, 10, 65535), "DCT window size = 65535 greater than 256\n - format not supported.\n", ""},
      {zk7_header(8000, 10, 0), "", "No memory for wDCT[].\n"},
  };
  for (const refusal_case& c : cases) {
    const codec_run run = run_decode(c.input);
    EXPECT_EQ(run.result, 0) << c.err << c.out;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(run.output.empty());
  }
}

TEST(Decoder, StreamCutInItsLastBlockKeepsTheBlocksBefore) {
  const bytes encoded = run_encode(mono8(test_noise(1000, 3)), 256).output;
  const codec_run full = run_decode(encoded);
  ASSERT_EQ(full.output.size(), 44u + 1000u);
  EXPECT_EQ(full.out, progress_text("Samples generated:\n", {256, 512, 768}, 1000));

  // The last byte always holds bits of the last block (the padding is less
  // than a byte), so without it that block is dropped and silence follows.
  const codec_run cut = run_decode(bytes(encoded.begin(), encoded.end() - 1));
  bytes expected = full.output;
  std::fill(expected.begin() + 44 + 768, expected.end(), 128);
  EXPECT_EQ(cut.result, 1);
  EXPECT_EQ(cut.output, expected);
  // A count is shown before each block but the first, so the dropped fourth
  // block takes the 768 with it: only the final line shows it.
  EXPECT_EQ(cut.out, progress_text("Samples generated:\n", {256, 512}, 768));
}

TEST(Decoder, SampleRateIsWidenedFromSixteenBits) {
  const bytes decoded = run_decode(run_encode(pcm_wave({128, 128}, 96000, 1, 8), 2).output).output;
  ASSERT_GE(decoded.size(), 28u);
  EXPECT_EQ(decoded[24] | decoded[25] << 8 | decoded[26] << 16 | decoded[27] << 24, 30464);
}

}  // namespace
}  // namespace zovik::testing
