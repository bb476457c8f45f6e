#include "coding/code_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bit_streams.h"
#include "reference_decoder.h"

namespace zovik::testing {
namespace {

std::string codeword(const code_entry& entry) {
  std::string bits;
  for (int bit = entry.length - 1; bit >= 0; --bit) bits += ((entry.code >> bit) & 1) != 0 ? '1' : '0';
  return bits;
}

// The first `width` bits of a look-up window, as text.
std::string window_bits(unsigned window, int width) {
  std::string bits;
  for (int k = width - 1; k >= 0; --k) bits += (window >> k) & 1 ? '1' : '0';
  return bits;
}

// The literal (not the escape) whose listed codeword lies whole in `bits`
// from `used` on, or -1.
int literal_at(const std::string& bits, std::size_t used, const code_entry* codes) {
  for (int symbol = 0; symbol < escape_symbol; ++symbol) {
    const std::string code = codeword(codes[symbol]);
    if (used + code.size() <= bits.size() && bits.compare(used, code.size(), code) == 0) return symbol;
  }
  return -1;
}

std::vector<std::string> codewords(const code_entry* codebook, int size) {
  std::vector<std::string> all;
  for (int s = 0; s < size; ++s) all.push_back(codeword(codebook[s]));
  return all;
}

struct value_codebook {
  const char* name;
  const code_entry* codes;
  const value_table* table;
};

const value_codebook value_codebooks[] = {
    {"low", low_codes, &low_table},
    {"middle", middle_codes, &middle_table},
    {"high", high_codes, &high_table},
};

// The published characteristics of each value codebook.
struct characteristics {
  const code_entry* codes;
  std::string minus_one, zero, plus_one, escape;
  int longest;
  std::map<int, int> count_by_length;
};

void PrintTo(const characteristics& c, std::ostream* os) { *os << "escape " << c.escape; }

class ValueCodebook : public ::testing::TestWithParam<characteristics> {};

TEST_P(ValueCodebook, MatchesItsCharacteristics) {
  const characteristics& c = GetParam();
  EXPECT_EQ(codeword(c.codes[127]), c.minus_one);
  EXPECT_EQ(codeword(c.codes[128]), c.zero);
  EXPECT_EQ(codeword(c.codes[129]), c.plus_one);
  EXPECT_EQ(codeword(c.codes[256]), c.escape);
  std::map<int, int> counts;
  int longest = 0;
  for (int s = 0; s < value_symbols; ++s) {
    ++counts[c.codes[s].length];
    longest = std::max<int>(longest, c.codes[s].length);
  }
  EXPECT_EQ(counts, c.count_by_length);
  EXPECT_EQ(longest, c.longest);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ValueCodebook,
    ::testing::Values(
        characteristics{low_codes, "00000", "1101", "1111", "00010011", 12,
                        {{4, 2}, {5, 7}, {6, 8}, {7, 21}, {8, 57}, {9, 36}, {10, 42}, {11, 52}, {12, 32}}},
        characteristics{middle_codes, "001", "1", "010", "00010100", 15,
                        {{1, 1}, {3, 2}, {4, 1}, {5, 3}, {6, 2}, {7, 2}, {8, 5}, {9, 6}, {10, 5}, {11, 3},
                         {12, 6}, {13, 10}, {14, 5}, {15, 206}}},
        characteristics{high_codes, "100", "0", "101", "110", 13,
                        {{1, 1}, {3, 3}, {5, 2}, {8, 2}, {11, 2}, {12, 193}, {13, 54}}}));

// The run codewords exactly as listed, r = 0 .. 25.
const std::string run_codewords[run_values] = {
    "0101",  "0100",  "0011",  "0010",   "1001",   "1000",   "1011",   "00001",  "00000",
    "1100",  "1111",  "1110",  "00011",  "00010",  "01100",  "11010",  "01110",  "11011",
    "011011", "101010", "011110", "101000", "101001", "011111", "101011", "011010"};

TEST(RunCodebook, MatchesTheListedCodewords) {
  for (int r = 0; r < run_values; ++r) EXPECT_EQ(codeword(run_codes[r]), run_codewords[r]) << "r = " << r;
}

// Checked here by plain string comparison and exact integer sums, apart from
// how the build checks them.
void expect_complete_prefix_code(const std::vector<std::string>& words) {
  for (std::size_t a = 0; a < words.size(); ++a)
    for (std::size_t b = 0; b < words.size(); ++b) {
      if (a != b) {
        EXPECT_NE(words[b].substr(0, words[a].size()), words[a]) << a << " begins " << b;
      }
    }
  // Kraft sum in units of 2^-16: exactly 1 means exactly 2^16.
  std::uint64_t sum = 0;
  for (const std::string& word : words) sum += std::uint64_t{1} << (16 - word.size());
  EXPECT_EQ(sum, std::uint64_t{1} << 16);
}

TEST(Codebooks, AreCompletePrefixCodes) {
  for (const value_codebook& book : value_codebooks) {
    SCOPED_TRACE(book.name);
    expect_complete_prefix_code(codewords(book.codes, value_symbols));
  }
  SCOPED_TRACE("run");
  expect_complete_prefix_code(codewords(run_codes, run_values));
}

// Every codeword of every codebook through the table path, at every bit
// offset within the reader's 64-bit word: the look-up ends on the symbol and
// leaves the marker as the very next byte, so it took exactly the codeword.
TEST(DecodeTables, EverySymbolAtEveryOffsetTakesExactlyItsCodeword) {
  for (const value_codebook& book : value_codebooks) {
    SCOPED_TRACE(book.name);
    for (int symbol = 0; symbol < value_symbols; ++symbol) {
      for (int offset = 0; offset < 64; ++offset) {
        const std::string bits = repeat("1", offset) + codeword(book.codes[symbol]);
        bit_source source(bits + std::string(marker_bits));
        source.reader().read(offset % 32);
        source.reader().read(offset - offset % 32);
        ASSERT_EQ(get_symbol(source.reader(), *book.table), symbol) << "offset " << offset;
        ASSERT_EQ(source.reader().bits_consumed(), bits.size()) << "symbol " << symbol << " offset " << offset;
        ASSERT_EQ(source.reader().read(8), marker) << "symbol " << symbol << " offset " << offset;
      }
    }
  }
}

// The group tables of the three bands, against the codebook lists: from the
// first bit of each window, the literal codewords (not the escape) that lie
// whole within it, found by matching the listed bit strings, up to
// group_symbols of them, with the bits each ends at; the slots past them
// hold zero (128), as a block does before its tokens are decoded.
TEST(DecodeTables, GroupsHoldTheWholeLiteralsAtTheStartOfEachWindow) {
  const struct {
    const char* name;
    const code_entry* codes;
    const group_table* groups;
  } books[] = {{"low", low_codes, &low_groups}, {"middle", middle_codes, &middle_groups}, {"high", high_codes, &high_groups}};
  for (const auto& book : books) {
    SCOPED_TRACE(book.name);
    for (unsigned window = 0; window < (1u << primary_bits); ++window) {
      const std::string bits = window_bits(window, primary_bits);
      std::vector<int> values, ends;
      std::size_t used = 0;
      while (values.size() < std::size_t(group_symbols)) {
        const int found = literal_at(bits, used, book.codes);
        if (found < 0) break;
        used += codeword(book.codes[found]).size();
        values.push_back(found);
        ends.push_back(int(used));
      }
      const literal_group& group = book.groups->entries[window];
      ASSERT_EQ(group.count, values.size()) << "window " << bits;
      for (std::size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(group.value[k], values[k]) << "window " << bits << ", literal " << k;
        EXPECT_EQ(group.end[k], ends[k]) << "window " << bits << ", literal " << k;
      }
      for (std::size_t k = values.size(); k < std::size_t(group_symbols); ++k)
        EXPECT_EQ(group.value[k], 128) << "window " << bits << ", slot " << k;
    }
  }
}

// The span tables of the three bands, against the codebook lists: from the
// first bit of each window, the literal codewords that lie whole within it,
// found by matching the listed bit strings, up to the one before the first
// value other than zero past span_stores of them. Storing every slot of the
// entry into a block of zeros (128) must give exactly those literals, and
// the entry must take exactly their bits.
TEST(DecodeTables, SpansHoldTheWholeLiteralsAtTheStartOfEachWindow) {
  const struct {
    const char* name;
    const code_entry* codes;
    const span_table* spans;
  } books[] = {{"low", low_codes, &low_spans}, {"middle", middle_codes, &middle_spans}, {"high", high_codes, &high_spans}};
  for (const auto& book : books) {
    SCOPED_TRACE(book.name);
    for (unsigned window = 0; window < (1u << span_bits); ++window) {
      const std::string bits = window_bits(window, span_bits);
      std::vector<int> values;
      std::size_t used = 0;
      int others = 0;
      for (;;) {
        const int found = literal_at(bits, used, book.codes);
        if (found < 0 || (found != 128 && others == span_stores)) break;
        others += found != 128;
        used += codeword(book.codes[found]).size();
        values.push_back(found);
      }
      const literal_span& span = book.spans->entries[window];
      ASSERT_EQ(span.bits, used) << "window " << bits;
      ASSERT_EQ(span.advance, values.size()) << "window " << bits;
      // One place beyond the span, to catch a store outside it.
      std::vector<int> block(values.size() + 1, 128);
      for (int k = 0; k < span_stores; ++k) block.at(span.at[k]) = span.value[k];
      values.push_back(128);
      EXPECT_EQ(block, values) << "window " << bits;
    }
  }
}

// A codeword that ends at the last bit of the stream must not count as
// running past it.
TEST(DecodeTables, ACodewordEndingTheStreamIsNotPastTheEnd) {
  for (const value_codebook& book : value_codebooks) {
    for (int symbol = 0; symbol < value_symbols; ++symbol) {
      const std::string word = codeword(book.codes[symbol]);
      const std::string bits = repeat("0", static_cast<int>((8 - word.size() % 8) % 8)) + word;
      bit_source source(bits);
      source.reader().read(static_cast<int>(bits.size() - word.size()));
      ASSERT_EQ(get_symbol(source.reader(), *book.table), symbol) << book.name;
      ASSERT_FALSE(source.reader().past_end()) << book.name << " symbol " << symbol;
      source.reader().read(1);
      ASSERT_TRUE(source.reader().past_end()) << book.name << " symbol " << symbol;
    }
  }
}

// Random bits, damaged streams' daily fare, decode to the symbols that the
// reference walk, one bit at a time, finds, with the same bits taken after
// every symbol and the end of the stream showing at the same symbol.
TEST(DecodeTables, AgreeWithABitByBitWalkOnRandomStreams) {
  std::uint32_t seed = 99;
  for (int trial = 0; trial < 60; ++trial) {
    bytes content(1 + trial % 17);
    for (std::uint8_t& byte : content) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const value_codebook& book = value_codebooks[trial % 3];
    const std::map<std::string, int> words = codewords_of(book.codes, value_symbols);
    bit_source fast(content);
    reference_bits slow(content);
    for (int symbol = 0; symbol < 40; ++symbol) {
      ASSERT_EQ(get_symbol(fast.reader(), *book.table), reference_symbol(slow, words)) << "trial " << trial;
      ASSERT_EQ(fast.reader().bits_consumed(), slow.consumed());
      ASSERT_EQ(fast.reader().past_end(), slow.past_end());
    }
  }
}

struct codeword_case {
  const code_entry* codes;
  const value_table* table;
  std::int16_t symbol;
  std::string bits;
};

TEST(Symbols, WrittenAndReadAsTheirCodewords) {
  const codeword_case cases[] = {
      {low_codes, &low_table, 128, "1101"},
      {middle_codes, &middle_table, 128, "1"},
      {high_codes, &high_table, 128, "0"},
      {high_codes, &high_table, 256, "110"},
      {low_codes, &low_table, 256, "00010011"},
      {middle_codes, &middle_table, 0, "000101100101101"},
      // 415/9 and 413/9: the two ends of the low alphabet.
      {low_codes, &low_table, 0, "110011111"},
      {low_codes, &low_table, 255, "110011101"},
  };
  for (const codeword_case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(bits_written_by([&](bit_writer& writer) { put_symbol(writer, c.symbol, c.codes); }), padded(c.bits));
    bit_source source(c.bits + std::string(marker_bits));
    EXPECT_EQ(get_symbol(source.reader(), *c.table), c.symbol);
    EXPECT_EQ(source.reader().read(8), marker);
  }
}

struct band_case {
  std::uint16_t n;
  std::vector<band> bands;  // of coefficients 0 .. n-1
};

TEST(BandRule, BoundsAreIncludedInTheLowerBand) {
  const band L = band::low, M = band::middle, H = band::high;
  const band_case cases[] = {
      {1, {L}},
      {2, {L, M}},
      {3, {L, M, H}},
      {6, {L, L, M, M, H, H}},
      // 12/6 = 2 is still low, 12/2 = 6 still middle.
      {12, {L, L, L, M, M, M, M, H, H, H, H, H}},
  };
  for (const band_case& c : cases) {
    std::vector<band> bands;
    for (std::uint16_t i = 0; i < c.n; ++i) bands.push_back(band_of(c.n, i));
    EXPECT_EQ(bands, c.bands) << "N = " << c.n;
  }
  // N = 256: 0..42 low, 43..128 middle, 129..255 high.
  EXPECT_EQ(band_of(256, 42), L);
  EXPECT_EQ(band_of(256, 43), M);
  EXPECT_EQ(band_of(256, 128), M);
  EXPECT_EQ(band_of(256, 129), H);
  EXPECT_EQ(band_of(256, 255), H);
}

TEST(BandRule, HoldsForEveryWindowSize) {
  for (int n = 1; n <= 256; ++n) {
    for (int i = 0; i < n; ++i) {
      const band expected = i <= n / 6 ? band::low : i <= n / 2 ? band::middle : band::high;
      ASSERT_EQ(band_of(static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(i)), expected) << n << " " << i;
    }
  }
}

}  // namespace
}  // namespace zovik::testing
