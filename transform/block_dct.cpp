/*
 * Whether direct_ holds a value, settled once in the constructor, decides which pair each later
 * transform goes to.
 */
#include "transform/block_dct.h"

namespace zovik {

block_dct::block_dct(int n, simd_path path, const table_memory& memory) : fast_(path) {
  // For n = 256 direct_ stays empty and memory goes unused; n = 128 fills it.
  if (std::size_t(n) != fast_dct_pair::block_size) direct_.emplace(n, path, memory);
}

void block_dct::forward(const fixed* in, fixed* out, std::size_t blocks) const {
  if (direct_) {
    direct_->forward(in, out, blocks);
  } else {
    fast_.forward(in, out, blocks);
  }
}

void block_dct::inverse(const fixed* in, fixed* out, std::size_t blocks) const {
  if (direct_) {
    direct_->inverse(in, out, blocks);
  } else {
    fast_.inverse(in, out, blocks);
  }
}

}  // namespace zovik
