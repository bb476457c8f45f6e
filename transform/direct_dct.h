// The direct DCT-II / DCT-III pair for any window size N from 1 to 256,
// evaluated as the full N x N sums over the table of cos_tables.h.
//
// forward: X[0] = (1/N) sum x[k], X[i] = (2/N) sum x[k] cos((2k+1) i pi / 2N);
// inverse: x[k] = sum X[i] cos((2k+1) i pi / 2N), which undoes the forward
// transform without further scaling. Every product is a `fixed` product,
// rounded on its own, and every sum wraps as `fixed` arithmetic does, so
// the results are exact to the bit whatever the values, on every path.
//
// Blocks are contiguous runs of N values: block b of `in` starts at
// in + N b. The input is left as it was; `out` may be `in` itself, or must
// not overlap it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/cos_tables.h"
#include "transform/fixed.h"
#include "transform/simd_path.h"
#include "transform/table_memory.h"

namespace zovik {

namespace detail {
struct transform_kernels;
}

// 2 as a fixed value (raw 2048), made from the double 2.0.
extern const fixed fixed_two;

class direct_dct_pair {
 public:
  static constexpr int largest_size = direct_cos_table::largest_size;

  // Builds the cosine table for window size n (1 to 256) from `memory`,
  // which must outlive the pair, and runs on `path` if it runs here,
  // otherwise on the widest path that does. Test ok() before transforming.
  explicit direct_dct_pair(int n, simd_path path = widest_simd_path(), const table_memory& memory = heap_table_memory());

  // False when the table could not be allocated (or n is outside 1 to 256):
  // the pair then transforms nothing and leaves `out` as it was.
  bool ok() const { return table_.ok(); }
  int size() const { return table_.size(); }
  simd_path path() const { return path_; }
  const direct_cos_table& table() const { return table_; }

  void forward(const fixed* in, fixed* out, std::size_t blocks) const;
  void inverse(const fixed* in, fixed* out, std::size_t blocks) const;

  // One block.
  void forward(const fixed* in, fixed* out) const { forward(in, out, 1); }
  void inverse(const fixed* in, fixed* out) const { inverse(in, out, 1); }

 private:
  void sums(const std::int16_t* down, const std::int16_t* along, const fixed* in, fixed* out, std::size_t blocks) const;
  void sums_16(const std::int16_t* copy, const fixed* in, fixed* out, std::size_t blocks) const;
  void sums_32(const std::int16_t* copy, const fixed* in, fixed* out, std::size_t blocks) const;

  direct_cos_table table_;
  simd_path path_;
  const detail::transform_kernels* kernels_;
};

}  // namespace zovik
