#include "coding/block_coding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bit_streams.h"
#include "coding/code_tables.h"
#include "reference_decoder.h"

namespace zovik::testing {
namespace {

using block = std::vector<std::int16_t>;

block zeros(int count) { return block(count, 128); }
block plus_ones(int count) { return block(count, 129); }
block operator+(block a, const block& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The codewords used below: low zero 1101, +1 1111, escape 00010011;
// middle zero 1, +1 010, escape 00010100; high zero 0, +1 101, escape 110.
// With N = 256 the bands are 0..42, 43..128 and 129..255, so a block whose
// first 129 values are +1 starts with these bits and reaches the high band.
const std::string high_band_start = repeat("1111", 43) + repeat("010", 86);

std::string codeword_bits(const code_entry& entry) { return binary(entry.code, entry.length); }

// The bits of `b` coded with N = b.size(), followed by the marker, so that a
// stray bit at the end of the block cannot hide in the final byte's padding.
std::string coded(const block& b) {
  return bits_written_by([&](bit_writer& writer) {
    encode_block(writer, b.data(), static_cast<std::uint16_t>(b.size()));
    writer.write(marker, 8);
  });
}

// Decodes one block of N values from `bits` into a buffer guarded on both
// sides, checks the guards and that the marker follows the block.
block decoded(std::uint16_t n, const std::string& bits) {
  constexpr std::int16_t untouched = 0x7FFF;  // a value no token can produce
  constexpr int guard = 32;
  block buffer(n + 2 * guard, untouched);
  bit_source source(compact(bits) + std::string(marker_bits));
  decode_block(source.reader(), buffer.data() + guard, n);
  EXPECT_EQ(source.reader().read(8), marker) << "the block took too few or too many bits";
  for (int k = 0; k < guard; ++k) {
    EXPECT_EQ(buffer[k], untouched) << "written before the block";
    EXPECT_EQ(buffer[guard + n + k], untouched) << "written beyond the block";
  }
  return block(buffer.begin() + guard, buffer.begin() + guard + n);
}

struct token_case {
  const char* name;
  block values;
  std::string bits;
};

void PrintTo(const token_case& c, std::ostream* os) { *os << c.name; }

class BlockTokens : public ::testing::TestWithParam<token_case> {};

TEST_P(BlockTokens, CodeAsExpectedAndDecodeBack) {
  const token_case& c = GetParam();
  EXPECT_EQ(coded(c.values), padded(compact(c.bits) + std::string(marker_bits)));
  EXPECT_EQ(decoded(static_cast<std::uint16_t>(c.values.size()), c.bits), c.values);
}

// The costs in the comments are in bits: Z for the zeros one by one against
// the escape plus 1 (end token) or the escape plus 2 plus the run codeword.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockTokens,
    ::testing::Values(
        // Z = 43 * 4 + 86 + 127 = 385 against 9.
        token_case{"AllZerosAreTheEndTokenAlone", zeros(256), "00010011 0"},
        // Z = 4 against 9.
        token_case{"OneZeroIsCheaperThanTheEndToken", zeros(1), "1101"},
        token_case{"OnePlusOne", plus_ones(1), "1111"},
        // N = 3, bands low, middle, high: Z = 4 + 1 + 1 = 6 against 9.
        token_case{"ThreeZerosOneByOne", zeros(3), "1101 1 0"},
        token_case{"PlusOneThenTheEndToken", plus_ones(1) + zeros(255), "1111 00010011 0"},
        // N = 12: Z = 4 + 4 + 4 * 1 + 5 * 1 = 17 against 9.
        token_case{"TwelveCoefficients", plus_ones(1) + zeros(11), "1111 00010011 0"},
        // High band, r = 9 (1100): 3 + 2 + 4 = 9 against Z = 10.
        token_case{"HighRunOfTen", plus_ones(129) + zeros(10) + plus_ones(117),
                   high_band_start + "110 10 1100" + repeat("101", 117)},
        // r = 8 (00000): 3 + 2 + 5 = 10 against Z = 9.
        token_case{"HighNineZerosOneByOne", plus_ones(129) + zeros(9) + plus_ones(118),
                   high_band_start + repeat("0", 9) + repeat("101", 118)},
        // End token 3 + 1 = 4 against Z = 5.
        token_case{"HighFiveZerosToTheEnd", plus_ones(251) + zeros(5), high_band_start + repeat("101", 122) + "110 0"},
        // 4 against 4: the tie goes to the zeros.
        token_case{"HighFourZerosToTheEndTie", plus_ones(252) + zeros(4), high_band_start + repeat("101", 123) + "0000"},
        // More than 26 zeros up to the end: still one end token, no capped run.
        token_case{"HighLongStretchToTheEnd", plus_ones(129) + zeros(127), high_band_start + "110 0"},
        // 30 zeros: a capped run of 26 (r = 25, 011010; 11 against Z = 30),
        // then the last 4 weighed alone (r = 3, 0010: 9 against 4).
        token_case{"CappedRunThenZeros", plus_ones(129) + zeros(30) + plus_ones(97),
                   high_band_start + "110 10 011010" + "0000" + repeat("101", 97)},
        // 36 zeros: a capped run of 26, then 10 more as a run of their own.
        token_case{"CappedRunThenRun", plus_ones(129) + zeros(36) + plus_ones(91),
                   high_band_start + "110 10 011010" + "110 10 1100" + repeat("101", 91)},
        // Middle band, r = 14 (01100): 8 + 2 + 5 = 15 against Z = 15, a tie.
        token_case{"MiddleFifteenZerosTie", plus_ones(43) + zeros(15) + plus_ones(198),
                   repeat("1111", 43) + repeat("1", 15) + repeat("010", 71) + repeat("101", 127)},
        // r = 15 (11010): 15 against Z = 16.
        token_case{"MiddleSixteenZerosRun", plus_ones(43) + zeros(16) + plus_ones(197),
                   repeat("1111", 43) + "00010100 10 11010" + repeat("010", 70) + repeat("101", 127)},
        // The stretch starts at 128, the last middle coefficient: the escape
        // costs the middle 8, so the run is 8 + 2 + 4 = 14 against Z = 10
        // (it would win at the high band's 3).
        token_case{"EscapePricedInTheFirstZerosBand", plus_ones(128) + zeros(10) + plus_ones(118),
                   repeat("1111", 43) + repeat("010", 85) + "1" + repeat("0", 9) + repeat("101", 118)},
        // Zeros at 41..49: two low ones at 4 and seven middle ones at 1,
        // Z = 15; r = 8 (00000) costs 8 + 2 + 5 = 15, a tie.
        token_case{"ZerosPricedInTheirOwnBandsTie", plus_ones(41) + zeros(9) + plus_ones(206),
                   repeat("1111", 41) + "1101 1101" + repeat("1", 7) + repeat("010", 79) + repeat("101", 127)},
        // One more middle zero: Z = 16; r = 9 (1100) costs 14.
        token_case{"ZerosPricedInTheirOwnBandsRun", plus_ones(41) + zeros(10) + plus_ones(205),
                   repeat("1111", 41) + "00010011 10 1100" + repeat("010", 78) + repeat("101", 127)},
        // Zeros at 60..67 cross from the encoder's first 64 coefficients
        // into the next 64: Z = 8 against the run's 8 + 2 + 4.
        token_case{"MiddleZerosAcrossSixtyFour", plus_ones(60) + zeros(8) + plus_ones(188),
                   repeat("1111", 43) + repeat("010", 17) + repeat("1", 8) + repeat("010", 61) + repeat("101", 127)},
        // Zeros at 64..127, all 64 of the second 64: two capped runs (16
        // bits each against Z = 64, then 38), then the last 12 one by one
        // (r = 11, 1110: 14 against 12).
        token_case{"MiddleZerosFillTheSecondSixtyFour", plus_ones(64) + zeros(64) + plus_ones(128),
                   repeat("1111", 43) + repeat("010", 21) + repeat("00010100 10 011010", 2) + repeat("1", 12) + "010" +
                       repeat("101", 127)},
        token_case{"EndTokenWithTheLowEscape", plus_ones(42) + zeros(214), repeat("1111", 42) + "00010011 0"},
        token_case{"EndTokenWithTheMiddleEscape", plus_ones(43) + zeros(213), repeat("1111", 43) + "00010100 0"},
        // d = 128: class 0, field 128 + 256 = 384.
        token_case{"LargeValueInTheHighBand", plus_ones(129) + block{256} + zeros(126),
                   high_band_start + "110 11 00 110000000" + "110 0"},
        // d = -129: class 0, field -129 + 256 = 127.
        token_case{"MinusOneInTheLowBand", block{-1} + zeros(255), "00010011 11 00 001111111" + std::string("00010011 0")}),
    [](const auto& info) { return std::string(info.param.name); });

struct large_value_case {
  std::int16_t value;
  int size_class;
  int field;
  std::int16_t decoded;  // field minus the class's decoder bias
};

// N = 1, so every value is coded with the low escape. Fields are d + 256,
// d + 512, d + 4096, d + 32768 in 9, 10, 13, 15 bits; the decoder subtracts
// 128, 384, 3968, 32640.
TEST(LargeValues, TakeTheFirstClassThatHoldsThem) {
  const large_value_case cases[] = {
      {383, 0, 511, 383},      {-128, 0, 0, -128},     {256, 0, 384, 256},
      {384, 1, 768, 384},      {639, 1, 1023, 639},    {-129, 1, 255, -129},
      {-384, 1, 0, -384},      {640, 2, 4608, 640},    {4223, 2, 8191, 4223},
      {-3968, 2, 0, -3968},    {-3969, 3, 28671, -3969}, {-32640, 3, 0, -32640},
      // No class holds d = 4096 or more: sent as d = 4095.
      {4224, 2, 8191, 4223},   {32767, 2, 8191, 4223},
      // Nor d below -32768: sent as d = -32768.
      {-32641, 3, 0, -32640},  {-32768, 3, 0, -32640},
  };
  constexpr int widths[] = {9, 10, 13, 15};
  for (const large_value_case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string bits = "00010011 11";
    bits += binary(static_cast<unsigned>(c.size_class), 2);
    bits += binary(static_cast<unsigned>(c.field), widths[c.size_class]);
    EXPECT_EQ(coded({c.value}), padded(compact(bits) + std::string(marker_bits)));
    EXPECT_EQ(decoded(1, bits), block{c.decoded});
  }
}

struct decode_case {
  const char* name;
  std::uint16_t n;
  std::string bits;
  block values;
};

TEST(DecodeBlock, StoresWhatItReadsAndNeverPassesTheBlock) {
  const decode_case cases[] = {
      // A class 0 field of 200 gives 72, a value with a codeword of its own.
      {"ClassZeroFieldGivesALiteral", 1, "00010011 11 00 011001000", {72}},
      // The top half of class 3's field: 32767 - 32640 = 127.
      {"ClassThreeTopField", 1, "00010011 11 11 111111111111111", {127}},
      // Five zeros (r = 4, 1001) at coefficient 0 of three.
      {"RunOvershootingTheBlock", 3, "00010011 10 1001", zeros(3)},
      // Coefficients 0..10 are +1 (bands 0..2, 3..6, 7..11), then 26 zeros
      // (r = 25) starting at the last one.
      {"RunAtTheLastCoefficient", 12, repeat("1111", 3) + repeat("010", 4) + repeat("101", 4) + "110 10 011010",
       plus_ones(11) + zeros(1)},
      // N = 12: the low band is 0..2, so of the two +1 (1111) that the
      // window at coefficient 2 holds only the first is the low band's; the
      // second 1111 is four middle zeros, and 00000 the high band's five
      // (their 9 bits tie with the middle band's end token, 8 + 1).
      {"LiteralsCutAtTheEndOfTheBand", 12, "1101 1101 1111 1111 00000", zeros(2) + plus_ones(1) + zeros(9)},
      // An end token at coefficient 2 fills the rest, across the bands.
      {"EndTokenFillsToTheEnd", 12, "1101 1111 00010011 0", block{128, 129} + zeros(10)},
  };
  for (const decode_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(c.n, c.bits), c.values);
  }
}

// Every escape token (end, each run value, each size class) at the first
// coefficient of each band of N = 256, behind a few bits of filler so that
// the token meets the reader's word at many positions. The block goes on
// with 128s after the token, closed by an end token in the band where it
// stands. Expected: +1 before the token, then what the token stands for.
TEST(DecodeBlock, EveryEscapeTokenInEveryBand) {
  struct band_start {
    int at;
    const code_entry* codes;
    std::string before;  // the +1 literals of the coefficients before it
  };
  const band_start starts[] = {
      {0, low_codes, ""},
      {43, middle_codes, repeat("1111", 43)},
      {129, high_codes, high_band_start},
  };
  auto escape_at = [](int i) { return codeword_bits(codebook_of(band_of(256, static_cast<std::uint16_t>(i)))[256]); };
  struct escape_token {
    std::string bits;  // after the escape
    int zeros;         // coefficients it sets to 128, or 0 for a large value
    std::int16_t value;
  };
  std::vector<escape_token> tokens = {{"0", 256, 128}};
  for (int r = 0; r < run_values; ++r) tokens.push_back({"10" + codeword_bits(run_codes[r]), r + 1, 128});
  tokens.push_back({"11 00 110000000", 0, 256});        // field 384 - 128
  tokens.push_back({"11 01 1111111111", 0, 639});       // 1023 - 384
  tokens.push_back({"11 10 0000000000000", 0, -3968});  // 0 - 3968
  tokens.push_back({"11 11 000000000000000", 0, -32640});
  for (const band_start& start : starts) {
    for (const escape_token& token : tokens) {
      SCOPED_TRACE(start.at);
      SCOPED_TRACE(token.bits);
      block expected = plus_ones(start.at) + zeros(256 - start.at);
      int next = std::min(256, start.at + token.zeros);
      if (token.zeros == 0) {
        expected[start.at] = token.value;
        next = start.at + 1;
      }
      std::string bits = start.before + codeword_bits(start.codes[256]) + compact(token.bits);
      if (next < 256) bits += escape_at(next) + "0";
      for (int filler = 0; filler < 16; ++filler) {
        bit_source source(repeat("1", filler) + bits + std::string(marker_bits));
        source.reader().read(filler);
        block back(256, 0x7FFF);
        decode_block(source.reader(), back.data(), 256);
        ASSERT_EQ(back, expected) << "filler " << filler;
        ASSERT_EQ(source.reader().read(8), marker) << "filler " << filler;
      }
    }
  }
}

const std::uint16_t window_sizes[] = {1, 2, 3, 5, 6, 7, 11, 12, 13, 42, 43, 100, 128, 129, 200, 255, 256};

// Random bits of every kind decode block after block, each block within its
// bounds and fully set, until the reader runs past the end of the stream.
TEST(DecodeBlock, RandomBitsAlwaysGiveWholeBlocks) {
  std::mt19937 random(7);
  for (std::uint16_t n : window_sizes) {
    for (int trial = 0; trial < 20; ++trial) {
      bytes content(40);
      for (std::uint8_t& byte : content) byte = static_cast<std::uint8_t>(random());
      bit_source source(content);
      constexpr std::int16_t untouched = 0x7FFF;
      constexpr int guard = 16;
      int blocks = 0;
      // Every block takes at least one bit, so the end comes within 321.
      while (!source.reader().past_end() && blocks <= 40 * 8) {
        block buffer(n + 2 * guard, untouched);
        decode_block(source.reader(), buffer.data() + guard, n);
        ++blocks;
        for (int k = 0; k < guard; ++k) {
          ASSERT_EQ(buffer[k], untouched) << "N = " << n;
          ASSERT_EQ(buffer[guard + n + k], untouched) << "N = " << n;
        }
        for (int k = 0; k < n; ++k) {
          // The values tokens can produce: -32640 (class 3) to 4223 (class 2).
          ASSERT_GE(buffer[guard + k], -32640) << "N = " << n;
          ASSERT_LE(buffer[guard + k], 4223) << "N = " << n;
        }
      }
      EXPECT_TRUE(source.reader().past_end()) << "N = " << n;
    }
  }
}

// Blocks of every kind of value, coded back to back for many N, decode to
// themselves, and the decoder stops exactly where the encoder did.
TEST(BlockRoundTrip, RandomBlocksComeBack) {
  std::mt19937 random(11);
  auto random_value = [&]() -> std::int16_t {
    const unsigned kind = random() % 20;
    if (kind < 3) return static_cast<std::int16_t>(random() % 256);
    if (kind < 5) return static_cast<std::int16_t>(127 + random() % 3);
    if (kind < 6) {
      // Anything a class carries back exactly: d from -32768 to 4095.
      return static_cast<std::int16_t>(-32640 + static_cast<int>(random() % (4223 + 32640 + 1)));
    }
    return 128;
  };
  for (std::uint16_t n : window_sizes) {
    for (int trial = 0; trial < 10; ++trial) {
      std::vector<block> blocks(3, block(n));
      for (block& b : blocks) {
        for (int k = 0; k < n;) {
          // Stretches of zeros of every length between the values.
          const int stretch = (random() % 4 == 0) ? static_cast<int>(random() % 60) : 0;
          for (int z = 0; z < stretch && k < n; ++z) b[k++] = 128;
          if (k < n) b[k++] = random_value();
        }
      }
      const bytes content = written_by([&](bit_writer& writer) {
        for (const block& b : blocks) encode_block(writer, b.data(), n);
        writer.write(marker, 8);
      });
      // Fed one byte a read and all at once, the reader gives the same.
      for (std::size_t per_read : {std::size_t{1}, SIZE_MAX}) {
        bit_source source(content, per_read);
        for (const block& b : blocks) {
          block back(n, 0x7FFF);
          decode_block(source.reader(), back.data(), n);
          ASSERT_EQ(back, b) << "N = " << n;
        }
        ASSERT_EQ(source.reader().read(8), marker) << "N = " << n;
        EXPECT_FALSE(source.reader().past_end());
      }
    }
  }
}

}  // namespace
}  // namespace zovik::testing
