// The bit costs the tuned encoder weighs are the bits the token writers
// write, for every band, every kind of token and every size class.
#include <gtest/gtest.h>

#include "coding/token_costs.h"
#include "common/byte_stream.h"

namespace zovik {
namespace {

template <typename Write>
std::uint64_t bits_written(Write write) {
  memory_sink sink;
  bit_writer writer(sink);
  write(writer);
  return writer.bit_count();
}

TEST(TokenCosts, EveryTokenCostsTheBitsItsWriterWrites) {
  for (const std::uint16_t n : {1, 6, 12, 256}) {
    const token_costs costs(n);
    for (int i = 0; i < n; ++i) {
      for (std::int32_t change = -4096; change <= 4095; change += (change > -300 && change < 300) ? 1 : 97) {
        const auto value = static_cast<std::int16_t>(128 + change);
        EXPECT_EQ(static_cast<std::uint64_t>(costs.value_bits(i, change)),
                  bits_written([&](bit_writer& w) { put_value(w, costs.codebook_at(i), value); }))
            << n << " " << i << " " << change;
      }
      EXPECT_EQ(static_cast<std::uint64_t>(costs.end_bits(i)),
                bits_written([&](bit_writer& w) { put_end_token(w, costs.codebook_at(i)); }));
      for (int zeros = 1; zeros <= run_values; ++zeros)
        EXPECT_EQ(static_cast<std::uint64_t>(costs.run_bits(i, zeros)),
                  bits_written([&](bit_writer& w) { put_run_token(w, costs.codebook_at(i), zeros - 1); }));
    }
  }
}

// Worked values of the code tables: the high band's end token is its
// escape 110 and a 0 bit; a run of 10 zeros there is 110, 1, 0, 1100; a
// value 256 there is 110, 11, 00 and a 9-bit field; -1 in the low band is
// its escape 00010011, 11, 00 and a 9-bit field; the low band's zero is 1101.
TEST(TokenCosts, WorkedValues) {
  const token_costs costs(256);
  EXPECT_EQ(costs.end_bits(200), 4);
  EXPECT_EQ(costs.run_bits(200, 10), 9);
  EXPECT_EQ(costs.value_bits(200, 256 - 128), 16);
  EXPECT_EQ(costs.value_bits(0, -1 - 128), 21);
  EXPECT_EQ(costs.value_bits(0, 0), 4);
  EXPECT_EQ(costs.escape_bits(0), 8);
}

// The bounds built from the same lengths: the longest token is a class 3
// value behind an 8-bit escape (8 + 2 + 2 + 15 bits), and the cheapest run
// in the high band is its escape 110, 1, 0 and a 4-bit run codeword.
TEST(TokenCosts, BoundsOfTheTokens) {
  EXPECT_EQ(token_bits::longest_token(), 27);
  EXPECT_EQ(token_bits::shortest_run(high_codes), 9);
  EXPECT_EQ(token_bits::shortest_run(low_codes), 14);
  for (const code_entry* codebook : {low_codes, middle_codes, high_codes})
    for (int number = 0; number < 4; ++number)
      EXPECT_LE(token_bits::large(codebook, number), token_bits::longest_token());
}

}  // namespace
}  // namespace zovik
