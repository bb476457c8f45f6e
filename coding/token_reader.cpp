#include <algorithm>
#include <bit>
#include <cstdint>
#include <cassert>

#include "coding/block_coding.h"
#include "coding/code_tables.h"
#include "coding/size_classes.h"
#include "coding/token_costs.h"
#include "common/arith.h"

namespace zovik {

namespace {

// The most bits one token takes: a large value of the widest class behind
// the longest escape. Literals and runs take fewer.
constexpr int longest_token = token_bits::longest_token();
static_assert(longest_token <= bit_reader::max_ensured);
static_assert(max_code_length <= longest_token);
constexpr int longest_escape =
    std::max({token_bits::escape(low_codes), token_bits::escape(middle_codes), token_bits::escape(high_codes)});
static_assert(longest_escape + tail_bits <= longest_token);
static_assert(longest_token < 32);
// A stretch of single-bit zeros, counted up to longest_token, and the token
// after it, from one refill.
constexpr int zeros_and_token = 2 * longest_token;
static_assert(zeros_and_token <= bit_reader::max_ensured);
// The bands decode_block reads with decode_one_bit_zero_band.
static_assert(middle_codes[zero_symbol].length == 1 && high_codes[zero_symbol].length == 1);

// The rest of a token that is not a short literal; `found` is its entry in
// the primary table, and the reader still stands at the token's first bit.
// Returns the index after the coefficients the token accounted for.
int decode_rest_of_token(bit_reader::cursor& reader, const value_table& table, token_entry found, std::int16_t* block,
                         int i, int n) {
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
      return n;
    case token_kind::run: {
      // The run tables hold no run of more zeros than a run codeword covers.
      assert(found.value <= run_values);
      // Damaged input (or the bits read past the end of a stream) may carry a
      // run that overshoots the block: it ends at the last coefficient.
      return std::min(i + found.value, n);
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

// One token from coefficient i on, the reader having ensured longest_token
// bits; returns the index after the coefficients it accounted for.
inline int decode_token(bit_reader::cursor& reader, const value_table& table, std::int16_t* block, int i, int n) {
  const token_entry found = table.primary[reader.peek(primary_bits)];
  if (found.kind == token_kind::literal) {
    // The common case, kept apart: one look-up, one skip.
    reader.skip(found.length);
    block[i] = static_cast<std::int16_t>(found.value);
    return i + 1;
  }
  return decode_rest_of_token(reader, table, found, block, i, n);
}

// The literals at the reader, as many as one look-up of `groups` finds
// that still belong to the band, or else one token of any kind; the reader
// has ensured longest_token bits. Returns the index after them.
inline int decode_group(bit_reader::cursor& reader, const value_table& table, const group_table& groups,
                        std::int16_t* block, int i, int band_end, int n) {
  const literal_group& group = groups.entries[reader.peek(primary_bits)];
  if (group.count == 0) return decode_token(reader, table, block, i, n);
  const int count = std::min<int>(group.count, band_end - i);
  if (count == group.count && i + group_symbols <= n) {
    // All of them, whatever the count: the slots past it hold zeros, which
    // the block holds there already.
    for (int k = 0; k < group_symbols; ++k) block[i + k] = group.value[k];
  } else {
    for (int k = 0; k < count; ++k) block[i + k] = group.value[k];
  }
  reader.skip(group.end[count - 1]);
  return i + count;
}

// The spans at the reader while each lies whole within the band, and
// whatever else with `step`: one token or group of any kind, which also
// takes the spans that would reach past the band's end.
template <typename Step>
int decode_spans(bit_reader::cursor& reader, const span_table& spans, std::int16_t* block, int i, int band_end,
                 Step step) {
  static_assert(span_bits <= longest_token);
  while (i < band_end) {
    reader.ensure(longest_token);
    const literal_span& span = spans.entries[reader.peek(span_bits)];
    if (span.bits != 0 && i + span.advance <= band_end) {
      for (int k = 0; k < span_stores; ++k) block[i + span.at[k]] = span.value[k];
      reader.skip(span.bits);
      i += span.advance;
    } else {
      i = step(i);
    }
  }
  return i;
}

// Decodes the tokens that start in one band, from coefficient i on, with
// that band's tables; returns the index after the last of them.
int decode_band(bit_reader::cursor& reader, const value_table& table, const group_table& groups,
                const span_table& spans, std::int16_t* block, int i, int band_end, int n) {
  return decode_spans(reader, spans, block, i, band_end,
                      [&](int at) { return decode_group(reader, table, groups, block, at, band_end, n); });
}

// The tokens of a band whose zero is the single bit `ZeroBit`. No other
// codeword starts with that bit, so k of them in a row are exactly the next
// k bits: a stretch of zeros longer than a span is counted at once, up to
// the band's end and within the bits ensured, and skipped together. Unless
// the count stopped at one of those limits, the next token is not a zero.
template <std::uint32_t ZeroBit>
int decode_one_bit_zero_band(bit_reader::cursor& reader, const value_table& table, const group_table& groups,
                             const span_table& spans, std::int16_t* block, int i, int band_end, int n) {
  constexpr std::uint32_t window_mask = (std::uint32_t{1} << longest_token) - 1u;
  constexpr std::uint32_t flip = ZeroBit != 0 ? window_mask : 0u;
  return decode_spans(reader, spans, block, i, band_end, [&](int at) {
    reader.ensure(zeros_and_token);
    const std::uint32_t others = (reader.peek(longest_token) ^ flip) << (32 - longest_token);
    const int zeros = std::min({std::countl_zero(others), longest_token, band_end - at});
    reader.skip(zeros);
    at += zeros;
    if (at == band_end || zeros == longest_token) return at;
    return decode_group(reader, table, groups, block, at, band_end, n);
  });
}

// Eight values per step, which the compiler makes one vector store; the
// rest one by one.
void fill_with_zeros(std::int16_t* block, int n) {
  constexpr int step = 8;
  int i = 0;
  for (; i + step <= n; i += step)
    for (int k = 0; k < step; ++k) block[i + k] = zero_symbol;
  for (; i < n; ++i) block[i] = zero_symbol;
}

}  // namespace

void decode_block(bit_reader& source, std::int16_t* block, std::uint16_t n) {
  if (n < 1 || n > max_window_size) return;
  bit_reader::cursor reader(source);
  const band_bounds bounds = bounds_of(n);
  // Zeros everywhere first: a stretch of zeros, a run and the end token then
  // only move the index on.
  fill_with_zeros(block, n);
  // A run or an end token may carry i beyond the end of its band, past the
  // bands it covers.
  int i = decode_band(reader, low_table, low_groups, low_spans, block, 0, bounds.low_end, n);
  i = decode_one_bit_zero_band<middle_codes[zero_symbol].code>(reader, middle_table, middle_groups, middle_spans,
                                                               block, i, bounds.middle_end, n);
  decode_one_bit_zero_band<high_codes[zero_symbol].code>(reader, high_table, high_groups, high_spans, block, i, n,
                                                         n);
}

std::uint32_t max_block_bits(std::uint16_t n) { return std::uint32_t{n} * longest_token; }

}  // namespace zovik
