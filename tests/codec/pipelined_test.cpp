// The threaded decoder adds each job's rows up on its own first and moves
// the running coefficients past them afterwards: a grouping of the sums
// that the single-threaded decoder never makes, which gives the same
// coefficients only because every addition wraps modulo 2^32.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/pipelined_decoder.h"
#include "coding/bit_reader.h"
#include "coding/bit_writer.h"
#include "coding/block_coding.h"
#include "common/byte_stream.h"

namespace zovik::testing {
namespace {

std::vector<std::uint8_t> decoded_on(const std::vector<std::uint8_t>& rows, std::uint16_t n, std::uint32_t samples,
                                     unsigned threads) {
  memory_source source(rows.data(), rows.size());
  bit_reader in(source);
  memory_sink out;
  no_progress quiet;
  pipelined_decoder decoder(n, samples, threads);
  while (decoder.decode(in, out, quiet)) {
  }
  decoder.drain(out);
  return out.bytes();
}

TEST(PipelinedDecoder, RunningSumsThatWrapComeOutAsOnOneThread) {
  // 4223 is 128 + 4095, the largest difference a value codes: each block
  // adds 4095 * 8 = 32,760 raw units, so the one coefficient of a window of
  // 1 passes 2^31 after 65,554 blocks and wraps to the most negative, and
  // does so again every 131,072 blocks; 300,000 blocks make several jobs
  // on either side of each wrap.
  constexpr std::uint16_t n = 1;
  constexpr std::uint32_t blocks = 300000;
  memory_sink coded;
  {
    bit_writer writer(coded);
    const std::int16_t largest = 128 + 4095;
    for (std::uint32_t b = 0; b < blocks; ++b) encode_block(writer, &largest, n);
  }
  const std::vector<std::uint8_t> alone = decoded_on(coded.bytes(), n, blocks, 1);
  // The sum runs from the top clip to the bottom one at each wrap, and
  // through the middle of the range once a turn.
  ASSERT_GE(alone.size(), std::size_t{blocks - 1});
  EXPECT_NE(std::find(alone.begin(), alone.end(), 255), alone.end());
  EXPECT_NE(std::find(alone.begin(), alone.end(), 0), alone.end());
  for (const unsigned threads : {2u, 3u, 8u})
    EXPECT_EQ(decoded_on(coded.bytes(), n, blocks, threads), alone) << threads << " threads";
}

}  // namespace
}  // namespace zovik::testing
