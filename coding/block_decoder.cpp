#include <algorithm>
#include <cassert>

#include "coding/block_coding.h"
#include "coding/code_tables.h"
#include "coding/size_classes.h"
#include "common/arith.h"

namespace zovik {

namespace {

constexpr int longest_field = [] {
  int longest = 0;
  for (const size_class& c : size_classes) longest = std::max<int>(longest, c.width);
  return longest;
}();
constexpr int longest_escape =
    std::max({low_codes[escape_symbol].length, middle_codes[escape_symbol].length, high_codes[escape_symbol].length});
// The most bits one token takes: a large value, its escape, the bits 1, 1,
// the class and the widest field. Literals and runs take fewer.
constexpr int longest_token = longest_escape + 2 + size_class_bits + longest_field;
static_assert(longest_token <= bit_reader::max_ensured);
static_assert(max_code_length <= longest_token && longest_escape + tail_bits <= longest_token);

// The rest of a token that is not a short literal; `found` is its entry in
// the primary table, and the reader still stands at the token's first bit.
// Returns the index after the coefficients the token accounted for.
int decode_rest_of_token(bit_reader& reader, const value_table& table, token_entry found, std::int16_t* block, int i,
                         int n) {
  if (found.kind == token_kind::long_codeword) {
    reader.skip(primary_bits);
    found = table.second_level[found.value + reader.peek(table.second_level_bits)];
    reader.skip(found.length);
    block[i] = static_cast<std::int16_t>(found.value);
    return i + 1;
  }
  if (found.kind == token_kind::escape) {
    reader.skip(found.length);
    found = escape_tail_table.entries[reader.peek(tail_bits)];
  }
  reader.skip(found.length);
  switch (found.kind) {
    case token_kind::end:
      std::fill(block + i, block + n, zero_symbol);
      return n;
    case token_kind::run: {
      // The run tables hold no run of more zeros than a run codeword covers.
      assert(found.value <= run_values);
      // Damaged input (or the bits read past the end of a stream) may carry a
      // run that overshoots the block: it ends at the last coefficient.
      const int end = std::min(i + found.value, n);
      std::fill(block + i, block + end, zero_symbol);
      return end;
    }
    default: {  // token_kind::large, the only kind left
      const size_class& cls = size_classes[found.value];
      const auto field = static_cast<std::int32_t>(reader.peek(cls.width));
      reader.skip(cls.width);
      block[i] = wrap16(field - cls.decoder_bias);
      return i + 1;
    }
  }
}

// Decodes the tokens that start in one band, from coefficient i on, with
// that band's table; returns the index after the last of them.
int decode_band(bit_reader& reader, const value_table& table, std::int16_t* block, int i, int band_end, int n) {
  while (i < band_end) {
    reader.ensure(longest_token);
    const token_entry found = table.primary[reader.peek(primary_bits)];
    if (found.kind == token_kind::literal) {
      // The common case, kept apart: one look-up, one skip.
      reader.skip(found.length);
      block[i++] = static_cast<std::int16_t>(found.value);
    } else {
      i = decode_rest_of_token(reader, table, found, block, i, n);
    }
  }
  return i;
}

}  // namespace

void decode_block(bit_reader& reader, std::int16_t* block, std::uint16_t n) {
  if (n < 1 || n > max_window_size) return;
  const band_bounds bounds = bounds_of(n);
  // A run or an end token may carry i beyond the end of its band, past the
  // bands it covers.
  int i = decode_band(reader, low_table, block, 0, bounds.low_end, n);
  i = decode_band(reader, middle_table, block, i, bounds.middle_end, n);
  decode_band(reader, high_table, block, i, n, n);
}

std::uint32_t max_block_bits(std::uint16_t n) { return std::uint32_t{n} * longest_token; }

}  // namespace zovik
