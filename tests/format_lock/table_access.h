// The format lock's only door into the core's tables.
//
// The lock pins the cosine tables and the codebooks value by value. How the
// core keeps them (globals built on first use, 16-bit copies, constexpr
// arrays) is free to change; when it does, only this header follows it, and
// the expected values in the lock tests stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "coding/codebooks.h"
#include "transform/cos_tables.h"
#include "transform/male_cos.h"

namespace zovik::format_lock {

// cos[j][k] for a window of n samples as raw fixed-point values, row j
// (sample index) after row, k (coefficient index) within a row.
inline std::vector<std::int32_t> cos_table_raw(std::uint16_t n) {
  std::vector<std::int32_t> raw;
  const direct_cos_table table(n, heap_table_memory());
  if (!table.ok()) return raw;
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) raw.push_back(table.at(j, k).raw);
  return raw;
}

// male_cos[0 .. 4N] for N = 256, raw.
inline std::vector<std::int32_t> male_cos_raw() {
  constexpr std::size_t n = 256;
  std::vector<std::int32_t> raw;
  for (std::size_t j = 0; j <= 4 * n; ++j) raw.push_back(male_cos[j].raw);
  return raw;
}

enum class codebook { low, middle, high, run };

struct codeword {
  unsigned code;  // the bits, right-aligned
  int length;
};

// The symbols of a codebook: 0 to 255 and the escape for the value books,
// the run values 0 to 25 for the run book.
inline int symbol_count(codebook book) { return book == codebook::run ? run_values : value_symbols; }

inline codeword codeword_of(codebook book, int symbol) {
  const code_entry* entries = book == codebook::low      ? low_codes
                              : book == codebook::middle ? middle_codes
                              : book == codebook::high   ? high_codes
                                                         : run_codes;
  return {entries[symbol].code, entries[symbol].length};
}

}  // namespace zovik::format_lock
