// Look-up tables that decode the codebooks several bits at a time, built
// from the codebooks at compile time, and the compile-time checks of a
// codebook.
//
// A value table is indexed by the next `primary_bits` bits of the stream.
// Its entry says what those bits begin with and how many of them it takes:
//
//   literal        a value codeword; value = the symbol
//   end, run,      a whole escape token, escape codeword and the bits after
//   large            it: end of block; run, value = its zeros; large value,
//                    value = the size class (its field follows)
//   escape         an escape codeword whose token does not fit in the
//                    window; the bits after it are looked up in tail_table
//   long_codeword  the first primary_bits bits of a longer codeword; the
//                    rest is looked up in the entry's second-level table
//
// An entry takes exactly the bits of what it decodes and never one beyond,
// so a reader that skips `length` bits stands where a walk of the decode
// tree one bit at a time would stand.
#pragma once

#include <cstdint>

#include "coding/codebooks.h"

namespace zovik {

// Longest codeword a single write sends, and so the longest a codebook may have.
inline constexpr int max_code_length = 16;

enum class token_kind : std::uint8_t { literal, end, run, large, escape, long_codeword };

struct token_entry {
  token_kind kind;
  std::uint8_t length;  // bits taken; 0 only in an entry never filled
  std::uint16_t value;  // see above; for long_codeword the start of its second-level table
};

// Bits of one look-up in a value table. 10 bits hold every literal up to
// 10 bits long, the high band's end and large tokens and most of its runs,
// and the end tokens of all three bands.
inline constexpr int primary_bits = 10;
// The most entries all second-level tables of one codebook may hold.
inline constexpr int max_second_level_entries = 512;

struct value_table {
  token_entry primary[1 << primary_bits];
  // Second-level tables of 2^second_level_bits entries each, indexed by the
  // bits after the first primary_bits of a long codeword.
  token_entry second_level[max_second_level_entries];
  std::uint8_t second_level_bits;
  std::uint8_t escape_length;  // bits of the escape codeword
};

// What follows an escape: 0 (end), 1 0 and a run codeword (run), or 1 1 and
// two bits of size class (large). At most 2 + 6 bits.
inline constexpr int tail_bits = 8;
struct tail_table {
  token_entry entries[1 << tail_bits];
};

namespace codebook_check {

// Never defined: reaching one of these during constant evaluation stops the
// build, with the function's name as the diagnosis.
void codeword_length_or_value_out_of_range();
void codeword_is_prefix_of_another();
void code_is_not_complete();
void too_many_second_level_entries();

constexpr bool is_prefix_of(const code_entry& shorter, const code_entry& longer) {
  if (shorter.length > longer.length) return false;
  return (longer.code >> (longer.length - shorter.length)) == shorter.code;
}

template <int Symbols>
constexpr bool is_prefix_free(const code_entry (&codebook)[Symbols]) {
  for (int a = 0; a < Symbols; ++a)
    for (int b = 0; b < Symbols; ++b)
      if (a != b && is_prefix_of(codebook[a], codebook[b])) return false;
  return true;
}

// The sum of 2^-length over all codewords, is it exactly 1? Counted in units
// of 2^-max_code_length so the sum is an exact integer.
template <int Symbols>
constexpr bool kraft_sum_is_one(const code_entry (&codebook)[Symbols]) {
  std::uint64_t sum = 0;
  for (const code_entry& entry : codebook) sum += std::uint64_t{1} << (max_code_length - entry.length);
  return sum == std::uint64_t{1} << max_code_length;
}

template <int Symbols>
constexpr int longest_codeword(const code_entry (&codebook)[Symbols]) {
  int longest = 0;
  for (const code_entry& entry : codebook)
    if (entry.length > longest) longest = entry.length;
  return longest;
}

constexpr bool is_valid_codeword(const code_entry& entry) {
  return entry.length >= 1 && entry.length <= max_code_length && (entry.code >> entry.length) == 0;
}

}  // namespace codebook_check

namespace table_building {

constexpr token_entry entry(token_kind kind, int length, int value) {
  return {kind, static_cast<std::uint8_t>(length), static_cast<std::uint16_t>(value)};
}

// Fills entries[first .. first + count - 1], each exactly once: an entry
// met twice means one codeword begins another.
constexpr void fill(token_entry* entries, int first, int count, token_entry with) {
  for (int k = first; k < first + count; ++k) {
    if (entries[k].length != 0) codebook_check::codeword_is_prefix_of_another();
    entries[k] = with;
  }
}

// Every entry filled: the codewords cover the whole code space.
constexpr void check_complete(const token_entry* entries, int count) {
  for (int k = 0; k < count; ++k)
    if (entries[k].length == 0) codebook_check::code_is_not_complete();
}

// The escape token that the first `count` bits of `bits` (first bit
// most significant) make after an escape codeword, with the number of those
// bits it takes; an entry of length 0 when they do not make a whole one.
constexpr token_entry tail_token(unsigned bits, int count) {
  auto bit = [&](int at) { return (bits >> (count - 1 - at)) & 1u; };
  if (count < 1) return {};
  if (bit(0) == 0) return entry(token_kind::end, 1, 0);
  if (count < 2) return {};
  if (bit(1) == 0) {
    for (int r = 0; r < run_values; ++r) {
      const code_entry& run = run_codes[r];
      if (2 + run.length > count) continue;
      if (((bits >> (count - 2 - run.length)) & ((1u << run.length) - 1u)) == run.code)
        return entry(token_kind::run, 2 + run.length, r + 1);
    }
    return {};
  }
  if (count < 4) return {};
  return entry(token_kind::large, 4, static_cast<int>(bits >> (count - 4)) & 3);
}

// The entries of the windows that begin with the escape codeword: the whole
// token where the window holds it, the escape alone where it does not.
constexpr void fill_escape(value_table& table, const code_entry& escape) {
  const int rest = primary_bits - escape.length;
  for (unsigned after = 0; after < (1u << rest); ++after) {
    token_entry token = tail_token(after, rest);
    token = token.length != 0 ? entry(token.kind, escape.length + token.length, token.value)
                              : entry(token_kind::escape, escape.length, 0);
    fill(table.primary, static_cast<int>((unsigned{escape.code} << rest) | after), 1, token);
  }
}

// A codeword longer than a primary window: its first primary_bits bits lead
// to a second-level table (made on first need), where its remaining bits
// fill their share.
constexpr void fill_long(value_table& table, int& second_level_used, int symbol, const code_entry& codeword) {
  const int rest = codeword.length - primary_bits;
  token_entry& lead = table.primary[codeword.code >> rest];
  if (lead.length == 0) {
    if (second_level_used + (1 << table.second_level_bits) > max_second_level_entries)
      codebook_check::too_many_second_level_entries();
    lead = entry(token_kind::long_codeword, primary_bits, second_level_used);
    second_level_used += 1 << table.second_level_bits;
  } else if (lead.kind != token_kind::long_codeword) {
    codebook_check::codeword_is_prefix_of_another();
  }
  const int spare = table.second_level_bits - rest;
  const int low_bits = codeword.code & ((1 << rest) - 1);
  fill(table.second_level, lead.value + (low_bits << spare), 1 << spare, entry(token_kind::literal, rest, symbol));
}

}  // namespace table_building

// Fails to compile unless the codebook is a complete prefix code whose
// escape codeword fits in a primary window.
consteval value_table build_value_table(const code_entry (&codebook)[value_symbols]) {
  using namespace table_building;
  value_table table{};
  const int longest = codebook_check::longest_codeword(codebook);
  table.second_level_bits = static_cast<std::uint8_t>(longest > primary_bits ? longest - primary_bits : 0);
  table.escape_length = static_cast<std::uint8_t>(codebook[escape_symbol].length);
  if (table.escape_length > primary_bits) codebook_check::codeword_length_or_value_out_of_range();
  int second_level_used = 0;
  for (int symbol = 0; symbol < value_symbols; ++symbol) {
    const code_entry& codeword = codebook[symbol];
    if (!codebook_check::is_valid_codeword(codeword)) codebook_check::codeword_length_or_value_out_of_range();
    if (symbol == escape_symbol) {
      fill_escape(table, codeword);
    } else if (codeword.length <= primary_bits) {
      const int spare = primary_bits - codeword.length;
      fill(table.primary, codeword.code << spare, 1 << spare, entry(token_kind::literal, codeword.length, symbol));
    } else {
      fill_long(table, second_level_used, symbol, codeword);
    }
  }
  check_complete(table.primary, 1 << primary_bits);
  check_complete(table.second_level, second_level_used);
  return table;
}

// Fails to compile unless the run codes, behind 1 0, fit in the tail window
// and make every window decode.
consteval tail_table build_tail_table() {
  tail_table table{};
  for (unsigned bits = 0; bits < (1u << tail_bits); ++bits) table.entries[bits] = table_building::tail_token(bits, tail_bits);
  table_building::check_complete(table.entries, 1 << tail_bits);
  return table;
}

// Several literals per look-up: entry w of a group table lists the literal
// codewords that the window w of primary_bits bits holds whole, one after
// another from its first bit, up to group_symbols of them. A window that
// does not begin with a whole literal has count 0. Every codeword is found
// by the value table's own entries, so a group decodes exactly what that
// many single look-ups would.
inline constexpr int group_symbols = 4;

struct literal_group {
  std::uint8_t count;                // literals in the window, 0 to group_symbols
  std::uint8_t value[group_symbols]; // zero_symbol past the count
  std::uint8_t end[group_symbols];   // end[k]: the bits literals 0 to k take together
};

struct group_table {
  literal_group entries[1 << primary_bits];
};

consteval group_table build_group_table(const value_table& table) {
  group_table groups{};
  constexpr unsigned window_mask = (1u << primary_bits) - 1u;
  for (unsigned window = 0; window <= window_mask; ++window) {
    literal_group& group = groups.entries[window];
    for (std::uint8_t& value : group.value) value = zero_symbol;
    int used = 0;
    while (group.count < group_symbols) {
      // The bits after those used, moved to the front; the bits shifted in
      // are not in the window, so only a codeword that ends within it counts.
      const token_entry found = table.primary[(window << used) & window_mask];
      if (found.kind != token_kind::literal || used + found.length > primary_bits) break;
      used += found.length;
      group.value[group.count] = static_cast<std::uint8_t>(found.value);
      group.end[group.count++] = static_cast<std::uint8_t>(used);
    }
  }
  return groups;
}

// Spans of literals, zeros among them, for one look-up each: entry w of a
// span table lists the literal codewords that the window w of span_bits bits
// holds whole, one after another from its first bit, as long as no more than
// span_stores of them are other than zero. The block a decoder fills holds
// zeros before its tokens are read, so only the other values are stored: at
// their places in the span. A span takes more bits than a group and decodes
// a stretch of zeros and the values after it in one step, so that the next
// look-up waits on one load and one shift only.
inline constexpr int span_bits = 12;
inline constexpr int span_stores = 3;
static_assert(span_bits > primary_bits);

struct literal_span {
  std::uint8_t bits;     // bits the span takes; 0 when the window begins with no whole literal
  std::uint8_t advance;  // coefficients the span accounts for
  // Where the values other than zero go, from the span's first coefficient.
  // Slots past them repeat the last one, or put a zero at the first
  // coefficient when there is none: storing all of them is always right.
  std::uint8_t at[span_stores];
  std::uint8_t value[span_stores];
};

struct span_table {
  literal_span entries[1 << span_bits];
};

consteval span_table build_span_table(const value_table& table) {
  span_table spans{};
  constexpr unsigned window_mask = (1u << span_bits) - 1u;
  for (unsigned window = 0; window <= window_mask; ++window) {
    literal_span& span = spans.entries[window];
    // The bits of the window from `from` on, padded with 0 bits past its
    // end: a literal that fits takes none of the padding.
    const auto bits_at = [&](int from, int count) {
      return ((window << max_code_length) >> (span_bits + max_code_length - from - count)) & ((1u << count) - 1u);
    };
    int stored = 0;
    int used = 0;
    for (;;) {
      token_entry found = table.primary[bits_at(used, primary_bits)];
      if (found.kind == token_kind::long_codeword) {
        found = table.second_level[found.value + bits_at(used + primary_bits, table.second_level_bits)];
        found.length = static_cast<std::uint8_t>(found.length + primary_bits);
      }
      if (found.kind != token_kind::literal || found.length > span_bits - used) break;
      if (found.value != zero_symbol) {
        if (stored == span_stores) break;
        span.at[stored] = span.advance;
        span.value[stored] = static_cast<std::uint8_t>(found.value);
        ++stored;
      }
      used += found.length;
      ++span.advance;
    }
    span.bits = static_cast<std::uint8_t>(used);
    if (stored == 0) span.value[stored++] = zero_symbol;
    for (int k = stored; k < span_stores; ++k) {
      span.at[k] = span.at[stored - 1];
      span.value[k] = span.value[stored - 1];
    }
  }
  return spans;
}

}  // namespace zovik
