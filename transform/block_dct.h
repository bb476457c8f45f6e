// The transform pair of a run: the fast pair for the window size 256, the
// direct pair for every other size.
//
// The encoder and the decoder both choose by the window size alone, so a
// block is always inverted by the pair that transformed it (the two pairs
// weight the first coefficient differently). The calls are those of the two
// pairs: contiguous blocks of size() values.
#pragma once

#include <cstddef>
#include <optional>

#include "transform/direct_dct.h"
#include "transform/fast_dct.h"
#include "transform/fixed.h"
#include "transform/simd_path.h"
#include "transform/table_memory.h"

namespace zovik {

class block_dct {
 public:
  // For n = 1 to 256. Only the direct pair allocates (its cosine table,
  // from `memory`, which must outlive this object); test ok() before
  // transforming.
  explicit block_dct(int n, simd_path path = widest_simd_path(), const table_memory& memory = heap_table_memory());

  // False when the direct pair's table could not be allocated: nothing is
  // transformed then.
  bool ok() const { return !direct_ || direct_->ok(); }
  int size() const { return direct_ ? direct_->size() : int(fast_dct_pair::block_size); }
  bool is_fast() const { return !direct_; }

  void forward(const fixed* in, fixed* out, std::size_t blocks) const;
  void inverse(const fixed* in, fixed* out, std::size_t blocks) const;

  // One block.
  void forward(const fixed* in, fixed* out) const { forward(in, out, 1); }
  void inverse(const fixed* in, fixed* out) const { inverse(in, out, 1); }

 private:
  fast_dct_pair fast_;
  std::optional<direct_dct_pair> direct_;
};

}  // namespace zovik
