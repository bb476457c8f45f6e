// Construction of the two fast-transform programs, evaluated at compile time.
//
// The forward program is written pass by pass from the flowgraph's rules;
// the inverse is derived from it by transposition. Only dct256_programs.cpp
// includes this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "transform/dct256_programs.h"

namespace zovik::detail {

// t with its b lowest bits in reverse order.
constexpr int bitrev(int b, int t) {
  int r = 0;
  for (int i = 0; i < b; ++i, t >>= 1) r = (r << 1) | (t & 1);
  return r;
}

constexpr int log2_of(int m) {
  int r = 0;
  while ((1 << r) < m) ++r;
  return r;
}

// Appends operations to a program, word by word.
struct program_writer {
  dct256_words words{};
  std::size_t size = 0;

  constexpr void put(int w) { words[size++] = static_cast<std::int16_t>(w); }
  constexpr void copy(int d) { put(op_copy), put(d); }
  constexpr void move(int d, int s) { put(op_move), put(d), put(s); }
  constexpr void add(int d, int a, int b) { put(op_add), put(d), put(a), put(b); }
  constexpr void sub(int d, int a, int b) { put(op_sub), put(d), put(a), put(b); }
  constexpr void rotate(int d, int a, int b, int i, int j) {
    put(op_rotate), put(d), put(a), put(b), put(i), put(j);
  }
  constexpr void sync_all() { put(op_sync_all); }
  constexpr void sync_range(int i, int j) { put(op_sync_range), put(i), put(j); }

  // Fails the constant evaluation unless the program filled every word.
  constexpr void check_full() const {
    if (size != words.size()) throw "program length differs from dct256_program_words";
  }
};

// Pass contents on odd block M (entries M to 2M - 1). For entry d = M + t the
// mirror is p = 2M - 1 - t; cosine indices are in units of pi / 512.

// Opening rotations I(M), M >= 4: the pi/4 rotations of the block's middle half.
constexpr void opening_rotations(program_writer& w, int M) {
  for (int t = 0; t < M; ++t) {
    const int d = M + t, p = 2 * M - 1 - t;
    if (M / 4 <= t && t < M / 2) {
      w.rotate(d, d, p, 384, 896);
    } else if (M / 2 <= t && t < 3 * M / 4) {
      w.rotate(d, d, p, 896, 128);
    } else {
      w.copy(d);
    }
  }
}

// Butterflies B(M, s): each group of G = M / 2^s entries against its mirror.
constexpr void butterflies(program_writer& w, int M, int s) {
  const int G = M >> s;
  for (int t = 0; t < M; ++t) {
    const int d = M + t, g = t / G, u = t % G;
    const int q = M + g * G + (G - 1 - u);
    const bool even_group = g % 2 == 0, first_half = u < G / 2;
    if (even_group == first_half) {
      w.add(d, q, d);
    } else {
      w.sub(d, q, d);
    }
  }
}

// Rotations R(M, r): the middle half of each group of G = M / 2^r entries is
// rotated against its mirror by an angle that depends on the group.
constexpr void rotations(program_writer& w, int M, int r) {
  const int G = M >> r;
  for (int t = 0; t < M; ++t) {
    const int d = M + t, p = 2 * M - 1 - t, g = t / G, u = t % G;
    if (u < G / 4 || u >= 3 * G / 4) {
      w.copy(d);
      continue;
    }
    const bool lower = g < (1 << (r - 1));
    const int h = lower ? g : (1 << r) - 1 - g;
    const int phi = (4 * bitrev(r - 1, h) + 1) << (7 - r);
    const bool first_half = u < G / 2;
    if (lower) {
      first_half ? w.rotate(d, d, p, 512 - phi, 768 + phi) : w.rotate(d, d, p, 256 + phi, 512 - phi);
    } else {
      first_half ? w.rotate(d, d, p, 256 - phi, 512 - phi) : w.rotate(d, d, p, 1024 - phi, 256 - phi);
    }
  }
}

// Closing rotations F(M), M >= 2: entry d against its mirror by phi, with
// sin phi stored as 768 + phi (lower entry) or 256 - phi (upper entry) and
// -cos phi as 512 - phi.
constexpr void closing_rotations(program_writer& w, int M) {
  const int m = log2_of(M);
  for (int t = 0; t < M; ++t) {
    const int d = M + t, p = 2 * M - 1 - t;
    if (t < M / 2) {
      const int phi = (4 * bitrev(m - 1, t) + 1) * 128 / M;
      w.rotate(d, d, p, 768 + phi, phi);
    } else {
      const int phi = (4 * bitrev(m - 1, M - 1 - t) + 1) * 128 / M;
      w.rotate(d, d, p, 256 - phi, 512 - phi);
    }
  }
}

// Even/odd split of entries 0 to L - 1: sums of mirrored pairs below L/2,
// their differences in mirrored order above.
constexpr void split(program_writer& w, int L) {
  for (int i = 0; i < L / 2; ++i) w.add(i, i, L - 1 - i);
  for (int i = L / 2; i < L; ++i) w.sub(i, L - 1 - i, i);
}

constexpr dct256_words build_dct256_program() {
  program_writer w;
  for (int L = 256; L >= 8; L /= 2) {
    split(w, L);
    w.sync_all();
  }
  split(w, 4);
  w.sync_range(0, 3);

  // Start pass: the DC pair, odd block 2, and the opening of odd block 4.
  w.rotate(0, 0, 1, 128, 128);
  w.rotate(1, 0, 1, 128, 384);
  closing_rotations(w, 2);
  opening_rotations(w, 4);
  w.sync_range(4, 7);

  for (int M = 4; M <= 128; M *= 2) {
    const int m = log2_of(M);
    for (int s = 1; s <= m - 1; ++s) {
      butterflies(w, M, s);
      w.sync_range(M, 2 * M - 1);
      if (s <= m - 2) {
        rotations(w, M, s);
        w.sync_range(M, 2 * M - 1);
      }
    }
    closing_rotations(w, M);
    if (M < 128) {
      opening_rotations(w, 2 * M);
      w.sync_range(2 * M, 4 * M - 1);
    } else {
      w.sync_all();
    }
  }

  // Reordering: coefficient bitrev(i) sits in entry i.
  for (int i = 0; i < 256; ++i) w.move(bitrev(8, i), i);
  w.put(op_end);
  w.check_full();
  return w.words;
}

// Words of the operation with code `code`, operands included.
constexpr int operation_words(int code) { return 1 + operands_of(code); }

constexpr bool is_sync(int code) { return code == op_sync_all || code == op_sync_range; }

// One pass of a program: its operations as word offsets, and the offset of
// its closing synchronising operation (-1 for the last pass).
struct pass_layout {
  static constexpr int max_operations = 256;
  int operation[max_operations] = {};
  int count = 0;
  int sync = -1;
};

inline constexpr int dct256_passes = 51;

constexpr std::array<pass_layout, dct256_passes> passes_of(const dct256_words& program) {
  std::array<pass_layout, dct256_passes> passes{};
  int pass = 0;
  for (int at = 0; program[at] > 0; at += operation_words(program[at])) {
    if (is_sync(program[at])) {
      passes[pass++].sync = at;
    } else {
      passes[pass].operation[passes[pass].count++] = at;
    }
  }
  return passes;
}

// Copies the operation at `at` unchanged.
constexpr void copy_operation(program_writer& w, const dct256_words& program, int at) {
  for (int k = 0; k < operation_words(program[at]); ++k) w.put(program[at + k]);
}

// The transposed flowgraph: passes in reverse order, operations within each
// pass in reverse order. A rotation (d, d, p, i, j) whose pass also holds its
// partner (p, p, d, i', j') becomes (d, d, p, i, j'): the 2 x 2 rotation is
// orthogonal, so its transpose swaps the two cross terms. Every other
// operation is its own transpose. The transpose of forward pass k closes with
// the synchronisation that closed forward pass k - 1.
constexpr dct256_words build_idct256_program() {
  const dct256_words forward = build_dct256_program();
  const auto passes = passes_of(forward);
  program_writer w;
  for (int k = dct256_passes - 1; k >= 0; --k) {
    const pass_layout& pass = passes[k];
    int writer_of[256] = {};  // operation offset by destination, within this pass
    for (int n = 0; n < pass.count; ++n) writer_of[forward[pass.operation[n] + 1]] = pass.operation[n];
    for (int n = pass.count - 1; n >= 0; --n) {
      const int at = pass.operation[n];
      copy_operation(w, forward, at);
      if (forward[at] != op_rotate) continue;
      const int d = forward[at + 1], a = forward[at + 2], p = forward[at + 3];
      const int partner = writer_of[p];
      if (a == d && forward[partner] == op_rotate && forward[partner + 2] == p &&
          forward[partner + 3] == d) {
        w.words[w.size - 1] = forward[partner + 5];
      }
    }
    if (k > 0) copy_operation(w, forward, passes[k - 1].sync);
  }
  w.put(op_end);
  w.check_full();
  return w.words;
}

}  // namespace zovik::detail
