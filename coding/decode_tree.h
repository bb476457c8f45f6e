// Binary decode trees for prefix codes, built from their codebooks at
// compile time, and the compile-time checks of a codebook.
//
// A complete prefix code (no codeword begins another, and the codewords
// fill the code space: the Kraft sum is exactly 1) decodes every sequence of
// bits, so a reader that walks the tree can never get stuck, even on damaged
// input.
#pragma once

#include <cstdint>

#include "coding/codebooks.h"

namespace zovik {

// Longest codeword `bity::write` can send in one call.
inline constexpr int max_code_length = 16;

struct tree_node {
  std::int16_t zero;  // successor after a 0 bit
  std::int16_t one;   // successor after a 1 bit
};

// Where a walk of up to `chunk_bits` bits from an internal node ends: at the
// first leaf on the way (after `used` bits), or at the node reached after all
// of them.
struct chunk_step {
  std::int16_t next;
  std::uint8_t used;
};

// The widest chunk a walk takes in one step, and the steps kept per node:
// one for each chunk of 1 to chunk_bits bits (2 + 4 + 8 + 16).
inline constexpr int chunk_bits = 4;
inline constexpr int chunk_steps_per_node = (2 << chunk_bits) - 2;

// The decode tree of an alphabet of `Symbols` symbols. Node numbers below
// `Symbols` are leaves and equal the symbol; the Symbols - 1 internal nodes
// are numbered Symbols .. 2 * Symbols - 2, the highest being the root.
// Besides each node's two successors it keeps, for every chunk of 1 to
// chunk_bits bits, where walking that chunk from the node ends, so that a
// reader can follow several bits with one look-up.
template <int Symbols>
struct decode_tree {
  static constexpr int root = 2 * Symbols - 2;
  static constexpr bool is_leaf(int node) { return node < Symbols; }

  constexpr const tree_node& at(int node) const { return nodes[node - Symbols]; }
  constexpr tree_node& at(int node) { return nodes[node - Symbols]; }

  // The step for the `width` bits `chunk` (first bit most significant).
  constexpr const chunk_step& step(int node, int width, unsigned chunk) const {
    return steps[node - Symbols][(1 << width) - 2 + chunk];
  }

  tree_node nodes[Symbols - 1];
  chunk_step steps[Symbols - 1][chunk_steps_per_node];
};

namespace codebook_check {

// Never defined: reaching one of these during constant evaluation stops the
// build, with the function's name as the diagnosis.
void codeword_length_or_value_out_of_range();
void codeword_is_prefix_of_another();
void code_is_not_complete();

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

// Walks every chunk of 1 to chunk_bits bits from every internal node, bit by
// bit, stopping at a leaf.
template <int Symbols>
constexpr void fill_chunk_steps(decode_tree<Symbols>& tree) {
  for (int node = Symbols; node <= decode_tree<Symbols>::root; ++node) {
    for (int width = 1; width <= chunk_bits; ++width) {
      for (unsigned chunk = 0; chunk < (1u << width); ++chunk) {
        int reached = node;
        int used = 0;
        while (used < width && !decode_tree<Symbols>::is_leaf(reached)) {
          const bool one = ((chunk >> (width - 1 - used)) & 1) != 0;
          reached = one ? tree.at(reached).one : tree.at(reached).zero;
          ++used;
        }
        tree.steps[node - Symbols][(1 << width) - 2 + chunk] = {static_cast<std::int16_t>(reached),
                                                                 static_cast<std::uint8_t>(used)};
      }
    }
  }
}

// Builds the tree by following each codeword from the root, creating
// internal nodes as they are needed; the successor for a codeword's last bit
// is the symbol itself. Fails to compile unless the code is a complete
// prefix code, which is exactly when every internal node ends up with both
// successors and no codeword runs through a leaf.
template <int Symbols>
consteval decode_tree<Symbols> build_tree(const code_entry (&codebook)[Symbols]) {
  using tree_type = decode_tree<Symbols>;
  constexpr std::int16_t unset = -1;
  tree_type tree{};
  for (tree_node& node : tree.nodes) node = {unset, unset};
  int next_free = tree_type::root - 1;

  for (int symbol = 0; symbol < Symbols; ++symbol) {
    const code_entry entry = codebook[symbol];
    if (!codebook_check::is_valid_codeword(entry)) codebook_check::codeword_length_or_value_out_of_range();
    int node = tree_type::root;
    for (int bit = entry.length - 1; bit >= 0; --bit) {
      tree_node& here = tree.at(node);
      std::int16_t& next = ((entry.code >> bit) & 1) != 0 ? here.one : here.zero;
      if (bit == 0) {
        if (next != unset) codebook_check::codeword_is_prefix_of_another();
        next = static_cast<std::int16_t>(symbol);
      } else if (next == unset) {
        if (next_free < Symbols) codebook_check::code_is_not_complete();
        next = static_cast<std::int16_t>(next_free--);
        node = next;
      } else if (tree_type::is_leaf(next)) {
        codebook_check::codeword_is_prefix_of_another();
      } else {
        node = next;
      }
    }
  }
  for (const tree_node& node : tree.nodes)
    if (node.zero == unset || node.one == unset) codebook_check::code_is_not_complete();
  fill_chunk_steps(tree);
  return tree;
}

}  // namespace zovik
