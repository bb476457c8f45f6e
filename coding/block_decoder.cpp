#include "coding/block_coding.h"

#include <algorithm>
#include <cassert>

#include "coding/code_tables.h"
#include "coding/size_classes.h"
#include "frontend/program_state.h"
#include "common/arith.h"

namespace zovik {

namespace {

// The decode tree of each coefficient, filled like the encoder's codebooks.
struct decoder_tables {
  std::uint16_t filled_for = 0;
  const value_tree* trees[max_block_size];

  void fill(std::uint16_t n) {
    for (std::uint16_t k = 0; k < n; ++k) trees[k] = &tree_of(band_of(n, k));
    filled_for = n;
  }
};

decoder_tables decoder;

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

void decode_block(bity& reader, std::int16_t* block) {
  const std::uint16_t n = window_size;
  if (n < 1 || n > max_block_size) return;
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
