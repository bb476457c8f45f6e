#include "coding/block_coding.h"

#include <algorithm>

#include "coding/code_tables.h"
#include "coding/size_classes.h"
#include "frontend/program_state.h"

namespace zovik {

namespace {

constexpr int longest_run = run_values;  // zeros one run token can cover
constexpr std::int16_t largest_literal = 255;  // values 0..255 have codewords

// The per-coefficient codebooks of the encoder, with the running sum of the
// zeros' code lengths, so that the cost of sending a stretch of zeros one by
// one is a single subtraction. Filled for one window size, which stays the
// same for a whole run; filled again should it ever differ.
struct encoder_tables {
  std::uint16_t filled_for = 0;
  const code_entry* codes[max_block_size];
  std::int32_t zero_cost_before[max_block_size + 1];  // sum of zero lengths of 0..k-1

  void fill(std::uint16_t n) {
    zero_cost_before[0] = 0;
    for (std::uint16_t k = 0; k < n; ++k) {
      codes[k] = codebook_of(band_of(n, k));
      zero_cost_before[k + 1] = zero_cost_before[k] + codes[k][zero_symbol].length;
    }
    filled_for = n;
  }
  std::int32_t zeros_cost(int from, int to) const { return zero_cost_before[to] - zero_cost_before[from]; }
  std::int32_t escape_cost(int c) const { return codes[c][escape_symbol].length; }
};

encoder_tables encoder;

void put_zeros(bity& writer, int from, int to) {
  for (int k = from; k < to; ++k) put_symbol(writer, zero_symbol, encoder.codes[k]);
}

void put_end_token(bity& writer, const code_entry* codebook) {
  put_symbol(writer, escape_symbol, codebook);
  writer.write(0, 1);
}

void put_run_token(bity& writer, const code_entry* codebook, int run_value) {
  put_symbol(writer, escape_symbol, codebook);
  writer.write(0b10, 2);
  const code_entry& run = run_codes[run_value];
  writer.write(static_cast<std::int16_t>(run.code), run.length);
}

void put_large_value(bity& writer, const code_entry* codebook, std::int16_t value) {
  const std::int32_t d = std::clamp(std::int32_t{value} - zero_symbol, smallest_sent_d, largest_sent_d);
  // After the clamp some class always holds d.
  int number = 0;
  while (d < size_classes[number].lowest_d || d > size_classes[number].highest_d) ++number;
  const size_class& cls = size_classes[number];
  put_symbol(writer, escape_symbol, codebook);
  writer.write(0b11, 2);
  writer.write(static_cast<std::int16_t>(number), size_class_bits);
  writer.write(static_cast<std::int16_t>(d + cls.field_offset), cls.width);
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
int code_zeros(bity& writer, int c, int j, int n) {
  while (c < j) {
    const std::int32_t one_by_one = encoder.zeros_cost(c, j);
    const code_entry* codebook = encoder.codes[c];
    if (j == n) {
      // Only a stretch that reaches the block's end may close it.
      if (encoder.escape_cost(c) + 1 < one_by_one) {
        put_end_token(writer, codebook);
      } else {
        put_zeros(writer, c, n);
      }
      return n;
    }
    const int run_value = std::min(j - c, longest_run) - 1;
    if (encoder.escape_cost(c) + 2 + run_codes[run_value].length < one_by_one) {
      // A run longer than one token can carry is capped; the rest of the
      // stretch is then weighed again on its own.
      put_run_token(writer, codebook, run_value);
      c += run_value + 1;
    } else {
      put_zeros(writer, c, j);
      c = j;
    }
  }
  return j;
}

}  // namespace

void code_block(bity& writer, const std::int16_t* block) {
  const std::uint16_t n = window_size;
  if (n < 1 || n > max_block_size) return;
  if (encoder.filled_for != n) encoder.fill(n);

  int c = 0;
  while (c < n) {
    const std::int16_t value = block[c];
    if (value == zero_symbol) {
      c = code_zeros(writer, c, first_nonzero(block, c, n), n);
    } else if (value >= 0 && value <= largest_literal) {
      put_symbol(writer, value, encoder.codes[c]);
      ++c;
    } else {
      put_large_value(writer, encoder.codes[c], value);
      ++c;
    }
  }
}

}  // namespace zovik
