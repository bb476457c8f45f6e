// A decoder of coded blocks that knows nothing of the look-up tables: it
// walks the stream one bit at a time, as a walk of each codebook's decode
// tree would, growing a codeword until it is one of the codebook's. Past
// the last byte it goes on with that byte's bits again and remembers that
// it ran past the end, as the bit reader is meant to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "coding/codebooks.h"
#include "support/test_support.h"

namespace zovik::testing {

class reference_bits {
 public:
  explicit reference_bits(const bytes& content) : content_(content) {}

  int bit() {
    const std::size_t byte_index = at_ / 8;
    const int bit_index = 7 - static_cast<int>(at_ % 8);
    ++at_;
    if (byte_index >= content_.size()) {
      past_end_ = true;
      return content_.empty() ? 0 : (content_.back() >> bit_index) & 1;
    }
    return (content_[byte_index] >> bit_index) & 1;
  }
  int bits(int count) {
    int value = 0;
    for (int k = 0; k < count; ++k) value = value * 2 + bit();
    return value;
  }
  bool past_end() const { return past_end_; }
  std::size_t consumed() const { return at_; }

 private:
  const bytes& content_;
  std::size_t at_ = 0;
  bool past_end_ = false;
};

// A codebook as a map from codeword (a string of '0' and '1') to symbol.
inline std::map<std::string, int> codewords_of(const code_entry* codebook, int symbols) {
  std::map<std::string, int> words;
  for (int s = 0; s < symbols; ++s) {
    std::string word;
    for (int bit = codebook[s].length - 1; bit >= 0; --bit) word += ((codebook[s].code >> bit) & 1) != 0 ? '1' : '0';
    words[word] = s;
  }
  return words;
}

inline int reference_symbol(reference_bits& in, const std::map<std::string, int>& codewords) {
  std::string word;
  for (;;) {
    word += in.bit() != 0 ? '1' : '0';
    const auto found = codewords.find(word);
    if (found != codewords.end()) return found->second;
  }
}

// One block of n values, token by token.
inline std::vector<std::int16_t> reference_block(reference_bits& in, int n) {
  static const std::map<std::string, int> low = codewords_of(low_codes, value_symbols);
  static const std::map<std::string, int> middle = codewords_of(middle_codes, value_symbols);
  static const std::map<std::string, int> high = codewords_of(high_codes, value_symbols);
  static const std::map<std::string, int> runs = codewords_of(run_codes, run_values);
  constexpr int widths[] = {9, 10, 13, 15};
  constexpr int biases[] = {128, 384, 3968, 32640};
  std::vector<std::int16_t> block(n, -1);
  int i = 0;
  while (i < n) {
    const auto& codewords = i <= n / 6 ? low : i <= n / 2 ? middle : high;
    const int symbol = reference_symbol(in, codewords);
    if (symbol != 256) {
      block[i++] = static_cast<std::int16_t>(symbol);
    } else if (in.bit() == 0) {
      std::fill(block.begin() + i, block.end(), 128);
      i = n;
    } else if (in.bit() == 0) {
      const int end = std::min(n, i + reference_symbol(in, runs) + 1);
      std::fill(block.begin() + i, block.begin() + end, 128);
      i = end;
    } else {
      const int size_class = in.bits(2);
      // The field less the bias, kept to 16 bits as the stream's values are.
      const int value = in.bits(widths[size_class]) - biases[size_class];
      block[i++] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
    }
  }
  return block;
}

}  // namespace zovik::testing
