// What each token of a block costs in bits: the one source of these
// lengths for every encoder that weighs its choices of values and tokens,
// the historical block coder as well as the tuned one, and for the decoder's
// bound on the bits of a block.
#pragma once

#include <algorithm>
#include <cstdint>

#include "coding/code_tables.h"
#include "coding/size_classes.h"
#include "coding/tokens.h"

namespace zovik {

// The lengths by codebook, so that constant tables can be built from them.
namespace token_bits {

// The escape codeword that starts every token but literals.
constexpr int escape(const code_entry* codebook) { return codebook[escape_symbol].length; }
// A literal, value 0..255 (the zero literal is value 128).
constexpr int literal(const code_entry* codebook, int value) { return codebook[value].length; }
// The end token: escape and its marker.
constexpr int end(const code_entry* codebook) { return escape(codebook) + end_marker.length; }
// The run codeword for `zeros` zeros (1..26), which follows escape and marker.
constexpr int run_code(int zeros) { return run_codes[zeros - 1].length; }
// A run token for `zeros` zeros.
constexpr int run(const code_entry* codebook, int zeros) {
  return escape(codebook) + run_marker.length + run_code(zeros);
}
// The shortest run token of a codebook, whatever its length of run.
constexpr int shortest_run(const code_entry* codebook) {
  int shortest = run(codebook, 1);
  for (int zeros = 2; zeros <= run_values; ++zeros) shortest = std::min(shortest, run(codebook, zeros));
  return shortest;
}
// A large value in size class `number`.
constexpr int large(const code_entry* codebook, int number) {
  return escape(codebook) + large_marker.length + size_class_bits + size_classes[number].width;
}
// The longest token of any codebook: a large value of the widest class.
constexpr int longest_token() {
  int longest = 0;
  for (const code_entry* codebook : {low_codes, middle_codes, high_codes})
    for (int number = 0; number < 4; ++number) longest = std::max(longest, large(codebook, number));
  return longest;
}

}  // namespace token_bits

// The same lengths for each coefficient of a block of n.
class token_costs {
 public:
  // For blocks of n coefficients (1..256).
  explicit token_costs(std::uint16_t n) : n_(n), bounds_(bounds_of(n)) {}

  std::uint16_t size() const { return n_; }
  const code_entry* codebook_at(int i) const { return codebook_of(band_at(bounds_, i)); }

  // The token that sends coefficient i as the value 128 + change: its
  // literal when it has one (change 0 is the zero literal), otherwise a
  // large value.
  int value_bits(int i, std::int32_t change) const {
    const code_entry* codebook = codebook_at(i);
    const std::int32_t value = zero_symbol + change;
    if (value >= 0 && value < escape_symbol) return token_bits::literal(codebook, value);
    return token_bits::large(codebook, size_class_of(change));
  }
  // The escape codeword that starts every token but literals, at coefficient i.
  int escape_bits(int i) const { return token_bits::escape(codebook_at(i)); }
  // The end token starting at coefficient i.
  int end_bits(int i) const { return token_bits::end(codebook_at(i)); }
  // A run token for `zeros` zeros (1..26) starting at coefficient i.
  int run_bits(int i, int zeros) const { return token_bits::run(codebook_at(i), zeros); }

 private:
  std::uint16_t n_;
  band_bounds bounds_;
};

}  // namespace zovik
