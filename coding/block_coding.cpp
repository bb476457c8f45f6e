#include "coding/block_coding.h"

#include <algorithm>
#include <cassert>

#include "coding/code_tables.h"
#include "coding/size_classes.h"
#include "frontend/program_state.h"
#include "transform/arith.h"

namespace zovik {

namespace {

constexpr std::uint16_t max_window = 256;
constexpr int longest_run = run_values;  // zeros one run token can cover
constexpr std::int16_t largest_literal = 255;  // values 0..255 have codewords

// The per-coefficient codebooks of the encoder, with the running sum of the
// zeros' code lengths, so that the cost of sending a stretch of zeros one by
// one is a single subtraction. Filled for one window size, which stays the
// same for a whole run; filled again should it ever differ.
struct encoder_tables {
  std::uint16_t filled_for = 0;
  const code_entry* codes[max_window];
  std::int32_t zero_cost_before[max_window + 1];  // sum of zero lengths of 0..k-1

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

struct decoder_tables {
  std::uint16_t filled_for = 0;
  const value_tree* trees[max_window];

  void fill(std::uint16_t n) {
    for (std::uint16_t k = 0; k < n; ++k) trees[k] = &tree_of(band_of(n, k));
    filled_for = n;
  }
};

encoder_tables encoder;
decoder_tables decoder;

bool is_valid_window(std::uint16_t n) { return n >= 1 && n <= max_window; }

// ---- Encoder --------------------------------------------------------------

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

// ---- Decoder --------------------------------------------------------------

// Both assertions of the decoder state what the decode trees guarantee by
// construction (their leaves are 0..256 and 0..25), so they can never fail;
// the bound on a run below protects the block on its own. They are plain
// assertions and vanish from release builds, where they would only cost.

// Reads a run codeword and returns the number of zeros it stands for.
int read_run_zeros(bity& reader) {
  const int w = get_run(reader) + 1;
  assert(w<27);
  return w;
}

// Reads what follows an escape at coefficient i and returns the index after
// the coefficients it accounted for.
int decode_escaped(bity& reader, std::int16_t* block, int i, int n) {
  if (reader.read(1) == 0) {
    std::fill(block + i, block + n, zero_symbol);
    return n;
  }
  if (reader.read(1) == 0) {
    // Damaged input (or the bits read past the end of a stream) may carry a
    // run that overshoots the block: it ends at the last coefficient.
    const int end = std::min(i + read_run_zeros(reader), n);
    std::fill(block + i, block + end, zero_symbol);
    return end;
  }
  const size_class& cls = size_classes[reader.read(size_class_bits)];
  const std::int32_t field = static_cast<std::uint16_t>(reader.read(cls.width));
  block[i] = wrap16(field - cls.decoder_bias);
  return i + 1;
}

}  // namespace

void code_block(bity& writer, const std::int16_t* block) {
  const std::uint16_t n = window_size;
  if (!is_valid_window(n)) return;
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

void decode_block(bity& reader, std::int16_t* block) {
  const std::uint16_t n = window_size;
  if (!is_valid_window(n)) return;
  if (decoder.filled_for != n) decoder.fill(n);

  int i = 0;
  while (i < n) {
    const std::int16_t w = get_symbol(reader, *decoder.trees[i]);
    if (w != escape_symbol) {
      block[i] = w;
      ++i;
    } else {
      assert(w==256);
      i = decode_escaped(reader, block, i, n);
    }
  }
}

}  // namespace zovik
