#include "transform/cos_tables.h"

#include <cmath>

namespace zovik {

namespace {

constexpr double pi = 3.141592653589793;

}  // namespace

fixed direct_cos(int n, int j, int k) { return fixed(std::cos(((j * 2.0 + 1) * k * pi) / (n * 2.0))); }

direct_cos_table::direct_cos_table(int n, table_memory& memory)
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

// The padding stays as allocated: zero.
void direct_cos_table::fill() {
  for (int j = 0; j < n_; ++j) {
    for (int k = 0; k < n_; ++k) {
      // |cos| <= 1: the raw value lies in -1024 to 1024.
      const auto raw16 = static_cast<std::int16_t>(direct_cos(n_, j, k).raw);
      rows16_[std::size_t(j) * stride_ + std::size_t(k)] = raw16;
      columns16_[std::size_t(k) * stride_ + std::size_t(j)] = raw16;
    }
  }
}

}  // namespace zovik
