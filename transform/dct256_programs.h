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

// 3,638 operations in 51 passes, 14,744 words, and the end word.
inline constexpr std::size_t dct256_program_words = 14745;

using dct256_words = std::array<std::int16_t, dct256_program_words>;

// The forward flowgraph (Chen-Smith-Fralick): even/odd splits, the odd blocks'
// rotations and butterflies, and the bit-reversal reordering.
extern const dct256_words dct256_program;
// The same flowgraph transposed: passes and operations in reverse order.
extern const dct256_words idct256_program;

}  // namespace zovik
