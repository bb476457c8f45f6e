#include "transform/cos_tables.h"

#include <array>
#include <optional>

#include "transform/cosine.h"

namespace zovik {

namespace {

constexpr double pi = 3.141592653589793;

}  // namespace

fixed direct_cos(int n, int j, int k) { return truncated_cos(((j * 2.0 + 1) * k * pi) / (n * 2.0)); }

direct_cos_table::direct_cos_table(int n, const table_memory& memory)
    : n_(n), stride_((std::size_t(n) + row_unit - 1) / row_unit * row_unit), memory_(memory) {
  if (n < 1 || n > largest_size) return;
  const std::size_t copy_entries = std::size_t(n) * stride_;
  rows16_ = static_cast<std::int16_t*>(memory_.allocate(2 * copy_entries * sizeof(std::int16_t)));
  if (rows16_ == nullptr) return;
  columns16_ = rows16_ + copy_entries;
  fill();
}

direct_cos_table::~direct_cos_table() {
  if (rows16_ != nullptr) memory_.release(rows16_);
}

// cos[j][k] depends on the exact angle (2j + 1) k pi / (2N) only through
// the residue (2j + 1) k modulo 4N, a whole turn, and each double angle lies
// within a few roundings of its exact value: relative error under 2^-51,
// under 2^-41 for angles up to 256 pi. A residue whose cosine every angle
// that close truncates alike settles all its entries at once. So do the
// residues 0 and 2N: an angle within 2^-40 of a multiple of pi has a
// cosine within 2^-80 of 1 or -1, which rounds to it exactly. The others
// (exact halves) are evaluated entry by entry.
void direct_cos_table::fill() {
  constexpr double angle_error = 0x1p-40;
  const int period = 4 * n_;
  std::array<std::optional<fixed>, 4 * largest_size> by_residue;
  for (int m = 0; m < period; ++m)
    by_residue[std::size_t(m)] = settled_truncated_cos((m * pi) / (n_ * 2.0), angle_error);
  by_residue[0] = fixed::from_raw(1024);
  by_residue[std::size_t(2 * n_)] = fixed::from_raw(-1024);
  for (int j = 0; j < n_; ++j) {
    int residue = 0;
    for (int k = 0; k < n_; ++k) {
      const std::optional<fixed> settled = by_residue[std::size_t(residue)];
      put(j, k, settled ? *settled : direct_cos(n_, j, k));
      residue += 2 * j + 1;
      if (residue >= period) residue -= period;
    }
  }
}

// The padding stays as allocated: zero.
void direct_cos_table::put(int j, int k, fixed value) {
  // |cos| <= 1: the raw value lies in -1024 to 1024.
  const auto raw16 = static_cast<std::int16_t>(value.raw);
  rows16_[std::size_t(j) * stride_ + std::size_t(k)] = raw16;
  columns16_[std::size_t(k) * stride_ + std::size_t(j)] = raw16;
}

}  // namespace zovik
