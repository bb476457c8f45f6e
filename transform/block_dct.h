// The transform pair of a run: the fast pair for the window size 256, the
// direct pair for every other size. Calls take contiguous blocks of size()
// values; the output of an inverse has room for two spare values behind the
// last block.
#pragma once

#include <cstddef>

#include "transform/fixed.h"

namespace zovik {

class block_dct {
 public:
  explicit block_dct(int n);
  ~block_dct();
  block_dct(const block_dct&) = delete;
  block_dct& operator=(const block_dct&) = delete;

  // False when the direct pair's table could not be allocated.
  bool ok() const { return ok_; }
  int size() const { return n_; }

  void forward(const fixed* in, fixed* out, std::size_t blocks) const;
  // May overwrite `in`.
  void inverse(fixed* in, fixed* out, std::size_t blocks) const;

 private:
  int n_;
  bool ok_;
};

}  // namespace zovik
