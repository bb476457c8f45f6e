#include <algorithm>

#include "coding/block_coding.h"
#include "coding/code_tables.h"
#include "coding/size_classes.h"

namespace zovik {

namespace {

constexpr int longest_run = run_values;  // zeros one run token can cover
constexpr std::int16_t largest_literal = 255;  // values 0..255 have codewords

// The bands of one block and the code lengths the encoder's choices weigh.
struct block_costs {
  std::uint16_t n;
  band_bounds bounds;

  const code_entry* codebook_at(int c) const { return codebook_of(band_at(bounds, c)); }
  int escape_cost(int c) const { return codebook_at(c)[escape_symbol].length; }

  // The cost of sending the zeros of coefficients from..to-1 one by one,
  // each in its own coefficient's codebook: per band, its zeros in that
  // stretch times the length of its zero codeword.
  std::int32_t zeros_cost(int from, int to) const {
    return zeros_in(from, to, 0, bounds.low_end) * low_codes[zero_symbol].length +
           zeros_in(from, to, bounds.low_end, bounds.middle_end) * middle_codes[zero_symbol].length +
           zeros_in(from, to, bounds.middle_end, n) * high_codes[zero_symbol].length;
  }
  static std::int32_t zeros_in(int from, int to, int band_start, int band_end) {
    return std::max(0, std::min(to, band_end) - std::max(from, band_start));
  }
};

void put_zeros(bit_writer& writer, const block_costs& costs, int from, int to) {
  for (int k = from; k < to; ++k) put_symbol(writer, zero_symbol, costs.codebook_at(k));
}

void put_end_token(bit_writer& writer, const code_entry* codebook) {
  put_symbol(writer, escape_symbol, codebook);
  writer.write(0, 1);
}

void put_run_token(bit_writer& writer, const code_entry* codebook, int run_value) {
  put_symbol(writer, escape_symbol, codebook);
  writer.write(0b10, 2);
  const code_entry& run = run_codes[run_value];
  writer.write(run.code, run.length);
}

void put_large_value(bit_writer& writer, const code_entry* codebook, std::int16_t value) {
  const std::int32_t d = std::clamp(std::int32_t{value} - zero_symbol, smallest_sent_d, largest_sent_d);
  // After the clamp some class always holds d.
  int number = 0;
  while (d < size_classes[number].lowest_d || d > size_classes[number].highest_d) ++number;
  const size_class& cls = size_classes[number];
  put_symbol(writer, escape_symbol, codebook);
  writer.write(0b11, 2);
  writer.write(static_cast<std::uint32_t>(number), size_class_bits);
  writer.write(static_cast<std::uint32_t>(d + cls.field_offset), cls.width);
}

int first_nonzero(const std::int16_t* block, int from, int n) {
  int j = from;
  while (j < n && block[j] == zero_symbol) ++j;
  return j;
}

// Codes the stretch of zeros c..j-1 (j is the first nonzero, or n) and
// returns the index after it. Each step compares strictly, so ties go to the
// single zeros. The escape is priced from the codebook of the stretch's first
// zero, each single zero from its own coefficient's codebook.
int code_zeros(bit_writer& writer, const block_costs& costs, int c, int j) {
  const int n = costs.n;
  while (c < j) {
    const std::int32_t one_by_one = costs.zeros_cost(c, j);
    const code_entry* codebook = costs.codebook_at(c);
    if (j == n) {
      // Only a stretch that reaches the block's end may close it.
      if (costs.escape_cost(c) + 1 < one_by_one) {
        put_end_token(writer, codebook);
      } else {
        put_zeros(writer, costs, c, n);
      }
      return n;
    }
    const int run_value = std::min(j - c, longest_run) - 1;
    if (costs.escape_cost(c) + 2 + run_codes[run_value].length < one_by_one) {
      // A run longer than one token can carry is capped; the rest of the
      // stretch is then weighed again on its own.
      put_run_token(writer, codebook, run_value);
      c += run_value + 1;
    } else {
      put_zeros(writer, costs, c, j);
      c = j;
    }
  }
  return j;
}

}  // namespace

void encode_block(bit_writer& writer, const std::int16_t* block, std::uint16_t n) {
  if (n < 1 || n > max_block_size) return;
  const block_costs costs{n, bounds_of(n)};

  int c = 0;
  while (c < n) {
    const std::int16_t value = block[c];
    if (value == zero_symbol) {
      c = code_zeros(writer, costs, c, first_nonzero(block, c, n));
    } else if (value >= 0 && value <= largest_literal) {
      put_symbol(writer, value, costs.codebook_at(c));
      ++c;
    } else {
      put_large_value(writer, costs.codebook_at(c), value);
      ++c;
    }
  }
}

}  // namespace zovik
