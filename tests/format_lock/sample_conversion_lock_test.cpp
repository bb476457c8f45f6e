// The decoder's last step, pinned on streams built bit by bit: how a
// reconstructed sample becomes an 8-bit value. The raw value is shifted
// right by 3 with the sign kept (rounding toward minus infinity, not toward
// zero), kept to 16 bits, 128 is added in 16 bits, and only then is the result
// clipped to 0 to 255; so a reconstruction far above the range can wrap round
// to a low value, or back into the range. The streams go through the decoder
// program's command line, and every expected sample is worked out by hand
// below.
#include <gtest/gtest.h>

#include <string>

#include "crafted_stream.h"

namespace zovik::format_lock {
namespace {

using testing::bytes;

// N = 1: the only coefficient is in the low band, and the inverse transform
// gives back the running coefficient X itself (times cos = 1024 / 1024), so
// each block's sample is the conversion of X. Every block is one large value:
// the low-band escape 00010011, then 11 and the class, then the field; the
// decoder adds 8 (v - 128), both steps in 16 bits, to X.
//   class 2, field 8191: v = 8191 - 3968 = 4223, d = 4095, X grows by 32760;
//   class 3, field 28671: v = -3969, d = -4097, 8 d = -32776 wraps to +32760;
//   class 3, field 0: v = -32640, d = -32768, 8 d = -262144 wraps to 0.
// Literals 144 (1010101, X grows by 128) and 178 (11101000, by 400) end it.
TEST(SampleConversionLock, ReconstructionsFarAboveTheRangeWrapIn16Bits) {
  const std::string escape = "00010011";
  const std::string up = escape + "11" "10" "1111111111111";
  const std::string wrapped_up = escape + "11" "11" "110111111111111";
  const std::string wrapped_to_nothing = escape + "11" "11" "000000000000000";
  const std::string bits = repeated(up, 8) + wrapped_up + repeated(up, 7) + wrapped_to_nothing + "1010101" + "11101000";
  // X = 32760 k for blocks 1 to 8: X >> 3 = 4095 k. Up to k = 7 (28665 + 128)
  // that clips to 255; at k = 8, 32760 + 128 = 32888 wraps to -32648: 0.
  // Block 9: X = 294840, X >> 3 = 36855, whose low 16 bits are -28681: 0.
  // Blocks 10 to 15: X >> 3 = 40950 ... 61425, all negative in 16 bits: 0.
  // Block 16: X = 524160, X >> 3 = 65520, that is -16 in 16 bits: 112.
  // Block 17 adds 0: 112 again. Block 18: X = 524288, X >> 3 = 65536, 0 in
  // 16 bits: 128. Block 19: X = 524688, X >> 3 = 65586, 50 in 16 bits: 178.
  const bytes expected = {255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 112, 112, 128, 178};
  // The count stops at the 19 blocks: the 0 bits that complete the last byte
  // could decode as one more block.
  EXPECT_EQ(decoded_samples(1, 19, bits), expected);
}

// N = 2: coefficient 0 is low, coefficient 1 middle, and the inverse gives
// x0 = X0 + X1 * 724 and x1 = X0 + X1 * -724 (cos(pi/4) and cos(3pi/4) as
// 724 / 1024), each product shifted right by 10 with the sign kept. Rows:
//   {128, 129} = 1101 010:   X = (0, 8): x0 = 5792 >> 10 = 5, x1 = -5792 >> 10 = -6;
//   {127, 128} = 00000 1:    X = (-8, 8): x0 = -8 + 5 = -3, x1 = -8 - 6 = -14;
//   {126, 131} = 00011 01100: X = (-24, 32): x0 = -24 + (23168 >> 10 = 22) = -2,
//                            x1 = -24 + (-23168 >> 10 = -23) = -47.
// Samples, (x >> 3) + 128: 5 -> 0 -> 128; -6 -> -1 -> 127; -3 -> -1 -> 127;
// -14 -> -2 -> 126; -2 -> -1 -> 127; -47 -> -6 -> 122. (Rounding toward zero
// instead would give 128, 128, 128, 127, 128, 123.)
TEST(SampleConversionLock, NegativeReconstructionsRoundTowardMinusInfinity) {
  const std::string bits = std::string("1101" "010") + "00000" "1" + "00011" "01100";
  EXPECT_EQ(decoded_samples(2, 6, bits), (bytes{128, 127, 127, 126, 127, 122}));
}

}  // namespace
}  // namespace zovik::format_lock
