// The cosine table of the direct transforms, for one window size N.
//
// Entry cos[j][k] (j the sample index, k the coefficient index, both below
// N) is cos((2j + 1) k pi / (2N)) as a `fixed`, by the program's own
// correctly rounded cosine (cosine.h), never the C library's. Every entry
// lies in -1 to 1, so its raw value (-1024 to 1024) fits in 16 bits, and the
// table is held as two 16-bit copies: row by row for the inverse's sums,
// column by column for the forward's. Each row of either copy is padded
// with zeros to a whole number of vectors; a zero entry adds nothing to a
// sum. (The fast transforms' table is male_cos.h.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/fixed.h"
#include "transform/table_memory.h"

namespace zovik {

// cos((2j + 1) k pi / (2n)) as the table holds it: the angle evaluated in
// exactly this order, since for n divisible by 3 the last bit of the double
// (and of its correctly rounded cosine) decides whether an entry of exactly
// 1/2 truncates to 512 or 511.
fixed direct_cos(int n, int j, int k);

class direct_cos_table {
 public:
  static constexpr int largest_size = 256;
  // Rows are padded to a multiple of this many entries, enough for the
  // widest vector of 16-bit values.
  static constexpr std::size_t row_unit = 32;

  // Builds the table for n = 1 to 256 in one allocation from `memory`, which
  // must outlive the table. Without memory, or for any other n, the table
  // is empty: ok() is false and nothing is held.
  direct_cos_table(int n, const table_memory& memory);
  ~direct_cos_table();
  direct_cos_table(const direct_cos_table&) = delete;
  direct_cos_table& operator=(const direct_cos_table&) = delete;

  bool ok() const { return rows16_ != nullptr; }
  int size() const { return n_; }
  // Entries from one row of a copy to the next: n rounded up to row_unit.
  std::size_t stride() const { return stride_; }

  // cos[j][k].
  fixed at(int j, int k) const { return fixed::from_raw(rows16_[std::size_t(j) * stride_ + std::size_t(k)]); }

  // Row j at rows16() + j * stride(): cos[j][k] for k < N, then zeros.
  const std::int16_t* rows16() const { return rows16_; }
  // Column k at columns16() + k * stride(): cos[j][k] for j < N, then zeros.
  const std::int16_t* columns16() const { return columns16_; }

 private:
  void fill();
  void put(int j, int k, fixed value);

  int n_;
  std::size_t stride_;
  const table_memory& memory_;
  std::int16_t* rows16_ = nullptr;
  std::int16_t* columns16_ = nullptr;
};

}  // namespace zovik
