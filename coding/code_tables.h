// The entropy code of a block: the band rule that picks a codebook for each
// coefficient, the look-up tables that decode the codebooks, and writing and
// reading one symbol.
#pragma once

#include <cstdint>

#include "coding/bit_reader.h"
#include "coding/bit_writer.h"
#include "coding/codebooks.h"
#include "coding/decode_tables.h"

namespace zovik {

extern const value_table low_table;
extern const value_table middle_table;
extern const value_table high_table;
extern const tail_table escape_tail_table;
extern const group_table low_groups;
extern const group_table middle_groups;
extern const group_table high_groups;
extern const span_table low_spans;
extern const span_table middle_spans;
extern const span_table high_spans;

enum class band { low, middle, high };

// The bands of a block of n coefficients as ranges of indices: low from 0
// up to and including n/6, middle from there up to and including n/2, high
// the rest (empty for n = 1 and 2).
struct band_bounds {
  std::uint16_t low_end;     // first index after the low band
  std::uint16_t middle_end;  // first index after the middle band
};

constexpr band_bounds bounds_of(std::uint16_t n) {
  const int low_end = n / 6 + 1;
  const int middle_end = n / 2 + 1 < n ? n / 2 + 1 : n;
  return {static_cast<std::uint16_t>(low_end), static_cast<std::uint16_t>(middle_end)};
}

constexpr band band_at(const band_bounds& bounds, int i) {
  if (i < bounds.low_end) return band::low;
  if (i < bounds.middle_end) return band::middle;
  return band::high;
}

// Band of coefficient i (0..n-1) in a block of n coefficients.
constexpr band band_of(std::uint16_t n, std::uint16_t i) { return band_at(bounds_of(n), i); }

constexpr const code_entry* codebook_of(band b) {
  switch (b) {
    case band::low: return low_codes;
    case band::middle: return middle_codes;
    case band::high: break;
  }
  return high_codes;
}

// One write of the whole codeword (symbol 0..256), through a bit_writer or
// one of its cursors.
template <typename Writer>
void put_symbol(Writer& writer, int symbol, const code_entry* codebook) {
  const code_entry& entry = codebook[symbol];
  writer.write(entry.code, entry.length);
}

// Reads one codeword through `table` and returns its symbol (0..256),
// taking exactly the codeword's bits.
inline int get_symbol(bit_reader& reader, const value_table& table) {
  reader.ensure(max_code_length);
  token_entry found = table.primary[reader.peek(primary_bits)];
  if (found.kind == token_kind::long_codeword) {
    reader.skip(primary_bits);
    found = table.second_level[found.value + reader.peek(table.second_level_bits)];
  } else if (found.kind != token_kind::literal) {
    reader.skip(table.escape_length);
    return escape_symbol;
  }
  reader.skip(found.length);
  return found.value;
}

}  // namespace zovik
