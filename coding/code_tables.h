// The entropy code of a block: the codebooks, their decode trees, the band
// rule that picks a codebook for each coefficient, and writing and reading
// one symbol through a bit file.
#pragma once

#include <cstdint>

#include "coding/bity.h"
#include "coding/codebooks.h"
#include "coding/decode_tree.h"

namespace zovik {

using value_tree = decode_tree<value_symbols>;
using run_length_tree = decode_tree<run_values>;

extern const value_tree low_tree;
extern const value_tree middle_tree;
extern const value_tree high_tree;
extern const run_length_tree run_tree;

enum class band { low, middle, high };

// Band of coefficient i (0..n-1) in a block of n coefficients: up to and
// including n/6 low, up to and including n/2 middle, the rest high.
inline band band_of(std::uint16_t n, std::uint16_t i) {
  if (i <= n / 6) return band::low;
  if (i <= n / 2) return band::middle;
  return band::high;
}

inline const code_entry* codebook_of(band b) {
  switch (b) {
    case band::low: return low_codes;
    case band::middle: return middle_codes;
    case band::high: break;
  }
  return high_codes;
}

inline const value_tree& tree_of(band b) {
  switch (b) {
    case band::low: return low_tree;
    case band::middle: return middle_tree;
    case band::high: break;
  }
  return high_tree;
}

// One write of the whole codeword (symbol 0..256).
inline void put_symbol(bity& writer, std::int16_t symbol, const code_entry* codebook) {
  const code_entry& entry = codebook[symbol];
  writer.write(static_cast<std::int16_t>(entry.code), entry.length);
}

// The walk one read(1) at a time.
template <int Symbols>
inline std::int16_t walk_tree_bit_by_bit(bity& reader, const decode_tree<Symbols>& tree) {
  int node = decode_tree<Symbols>::root;
  do {
    const tree_node& here = tree.at(node);
    node = reader.read(1) != 0 ? here.one : here.zero;
  } while (!decode_tree<Symbols>::is_leaf(node));
  return static_cast<std::int16_t>(node);
}

// Walks from the root to a leaf, so a codeword takes exactly its own bits
// and never one beyond: the bits that follow a symbol in the stream are read
// by the block decoder itself, and the end of the stream must show after
// exactly the block whose bits ran past it. The walk follows up to four bits
// per step, but only bits of the byte already in hand; the next byte is
// fetched when the walk has used them all and is still inside the tree, just
// when a bit-by-bit walk would fetch it. The trees are complete, so every
// walk ends within the longest codeword.
template <int Symbols>
inline std::int16_t walk_tree(bity& reader, const decode_tree<Symbols>& tree) {
  using tree_type = decode_tree<Symbols>;
  if (!reader.is_reading()) return walk_tree_bit_by_bit(reader, tree);  // reports the misuse
  int node = tree_type::root;
  do {
    int in_hand = 0;
    const unsigned bits = reader.peek_rest_of_byte(in_hand);
    const int width = in_hand < chunk_bits ? in_hand : chunk_bits;
    const chunk_step& step = tree.step(node, width, bits >> (in_hand - width));
    reader.skip_bits(step.used);
    node = step.next;
  } while (!tree_type::is_leaf(node));
  return static_cast<std::int16_t>(node);
}

// A value symbol, 0..256.
inline std::int16_t get_symbol(bity& reader, const value_tree& tree) { return walk_tree(reader, tree); }

// A run value, 0..25 (1..26 zeros).
inline std::int16_t get_run(bity& reader) { return walk_tree(reader, run_tree); }

}  // namespace zovik
