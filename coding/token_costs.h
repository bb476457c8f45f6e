// What each token of a block costs in bits, for encoders that weigh their
// choices of values and tokens against the code tables.
#pragma once

#include <cstdint>

#include "coding/code_tables.h"
#include "coding/size_classes.h"
#include "coding/tokens.h"

namespace zovik {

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
    if (value >= 0 && value < escape_symbol) return codebook[value].length;
    return codebook[escape_symbol].length + 2 + size_class_bits + size_classes[size_class_of(change)].width;
  }
  // The escape codeword that starts every token but literals, at coefficient i.
  int escape_bits(int i) const { return codebook_at(i)[escape_symbol].length; }
  // The end token starting at coefficient i.
  int end_bits(int i) const { return codebook_at(i)[escape_symbol].length + 1; }
  // A run token for `zeros` zeros (1..26) starting at coefficient i.
  int run_bits(int i, int zeros) const {
    return codebook_at(i)[escape_symbol].length + 2 + run_codes[zeros - 1].length;
  }

 private:
  std::uint16_t n_;
  band_bounds bounds_;
};

}  // namespace zovik
