// The two op-code programs of the fast 256-point transforms.
//
// Each is a sequence of signed 16-bit words: an operation code followed by
// its operands. Element operands index the two 256-entry working arrays S
// (read) and D (written); cosine operands index male_cos, where entry u holds
// cos(u pi / 512). Operations between two synchronising operations form a
// pass and act as one parallel assignment D = f(S); the synchronising
// operation then copies what the next pass needs from D back into S.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zovik {

enum op_code : std::int16_t {
  op_end = 0,          // 0 or below: the program ends
  op_copy = 1,         // d: D[d] = S[d]
  op_move = 2,         // d, s: D[d] = S[s]
  op_add = 3,          // d, a, b: D[d] = S[a] + S[b]
  op_sub = 4,          // d, a, b: D[d] = S[a] - S[b]
  op_rotate = 8,       // d, a, b, i, j: D[d] = male_cos[i] * S[a] + male_cos[j] * S[b]
  op_sync_all = 10,    // S[0 .. N-1] = D[0 .. N-1], N = window_size
  op_sync_range = 11,  // i, j: S[i .. j] = D[i .. j], nothing when j < i
};

// Operand words that follow each code. An invalid code has none, so the
// word after it is read as the next code.
constexpr int operands_of(int code) {
  switch (code) {
    case op_copy: return 1;
    case op_move: return 2;
    case op_add:
    case op_sub: return 3;
    case op_rotate: return 5;
    case op_sync_range: return 2;
    default: return 0;
  }
}

// Entries of the two working arrays, and of male_cos (transform/male_cos.h).
inline constexpr int program_entries = 256;
inline constexpr int program_cosines = 1028;

// True when the first `size` words hold a whole program that the batched
// interpreters may run without checks: valid codes only, every element
// operand an entry of the working arrays (a range only when it is not
// empty), every cosine operand an entry of male_cos, and an end word.
constexpr bool is_runnable(const std::int16_t* words, std::size_t size) {
  const auto entry = [](int e) { return e >= 0 && e < program_entries; };
  const auto cosine = [](int u) { return u >= 0 && u < program_cosines; };
  for (std::size_t at = 0; at < size;) {
    const int code = words[at];
    if (code <= op_end) return true;
    const std::size_t operands = std::size_t(operands_of(code));
    if (at + operands >= size) return false;
    const std::int16_t* w = words + at + 1;
    switch (code) {
      case op_copy:
        if (!entry(w[0])) return false;
        break;
      case op_move:
        if (!entry(w[0]) || !entry(w[1])) return false;
        break;
      case op_add:
      case op_sub:
        if (!entry(w[0]) || !entry(w[1]) || !entry(w[2])) return false;
        break;
      case op_rotate:
        if (!entry(w[0]) || !entry(w[1]) || !entry(w[2]) || !cosine(w[3]) || !cosine(w[4])) return false;
        break;
      case op_sync_all:
        break;
      case op_sync_range:
        if (w[1] >= w[0] && (!entry(w[0]) || !entry(w[1]))) return false;
        break;
      default:
        return false;
    }
    at += 1 + operands;
  }
  return false;
}

// 3,638 operations in 51 passes, 14,744 words, and the end word.
inline constexpr std::size_t dct256_program_words = 14745;

using dct256_words = std::array<std::int16_t, dct256_program_words>;

// The forward flowgraph (Chen-Smith-Fralick): even/odd splits, the odd blocks'
// rotations and butterflies, and the bit-reversal reordering.
extern const dct256_words dct256_program;
// The same flowgraph transposed: passes and operations in reverse order.
extern const dct256_words idct256_program;

}  // namespace zovik
