// The direct inverse on running coefficients of 2^15 to 2^16 in size (raw):
// a damaged or crafted stream can take them there, and the inverse must sum
// them as the full 32-bit values they are, like any other. (Coefficients
// that fit in 16 bits may take a quicker path; one of 17 bits must not.)
// Streams built bit by bit at N = 2, decoded by the decoder program, every
// sample worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "crafted_stream.h"

namespace zovik::format_lock {
namespace {

using testing::bytes;

// At N = 2 coefficient 0 is in the low band, coefficient 1 in the middle
// band, and the inverse gives x0 = X0 + (X1 * 724 >> 10) and x1 = X0 +
// (X1 * -724 >> 10), the shift keeping the sign. A sample is (x >> 3) + 128
// in 16 bits, clipped to 0 to 255.
//
// Each large value below is class 2 (after the band's escape, 11 and 10):
// field 8191 (thirteen 1s) gives v = 4223, d = 4095, and the running
// coefficient grows by 8 d = 32760; field 1 gives v = -3967, d = -4095, and
// it falls by 32760. The zero literals are 1101 (low) and 1 (middle).
const std::string low_escape = "00010011", middle_escape = "00010100";
const std::string up = "11" "10" "1111111111111", down = "11" "10" "0000000000001";

struct inverse_case {
  const char* what;
  std::string block;  // coded twice: two blocks, four samples
  bytes samples;
};

const inverse_case cases[] = {
    // X0 = 32760, then 65520; x0 = x1 = X0. 32760 >> 3 = 4095 and 65520 >> 3
    // = 8190, both clipped to 255. Taken as 16 bits, 65520 would be -16:
    // samples 126.
    {"X0 up to 65520", low_escape + up + "1", {255, 255, 255, 255}},
    // X0 = -32760, then -65520: -4095 and -8190, both clipped to 0. As 16
    // bits -65520 would be 16: samples 130.
    {"X0 down to -65520", low_escape + down + "1", {0, 0, 0, 0}},
    // X1 = 32760: x0 = 23718240 >> 10 = 23162, x1 = -23718240 >> 10 = -23163;
    // samples 2895 + 128, clipped to 255, and -2896 + 128, clipped to 0.
    // X1 = 65520: x0 = 46324, x1 = -46325: 5790 and -5791, again 255 and 0.
    // As 16 bits 65520 would be -16: x0 = -11584 >> 10 = -12, x1 = 11,
    // samples 126 and 129.
    {"X1 up to 65520", "1101" + middle_escape + up, {255, 0, 255, 0}},
};

TEST(DirectInverseLock, RunningCoefficientsBeyond16BitsAreSummedWhole) {
  for (const inverse_case& c : cases) EXPECT_EQ(decoded_samples(2, 4, repeated(c.block, 2)), c.samples) << c.what;
}

// The first case as a whole file, 25 bytes.
TEST(DirectInverseLock, TheCraftedStreamOf25BytesDecodesToFourFullScaleSamples) {
  const bytes zk7 = {0x4b, 0x56, 0x54, 0x7a, 0x6b, 0x37, 0x00, 0x00, 0x40, 0x1f, 0x04, 0x00, 0x00,
                     0x00, 0x02, 0x00, 0x00, 0x00, 0x13, 0xef, 0xff, 0xc4, 0xfb, 0xff, 0xf0};
  EXPECT_EQ(decoded_samples(zk7), (bytes{0xff, 0xff, 0xff, 0xff}));
}

}  // namespace
}  // namespace zovik::format_lock
