#include "transform/block_dct.h"

#include <cstdint>

#include "transform/window_state.h"
#include "transform/cos_tables.h"
#include "transform/direct_dct.h"
#include "transform/fast_dct.h"

namespace zovik {

namespace {
constexpr int fast_size = 256;
}

block_dct::block_dct(int n) : n_(n) {
  window_size = static_cast<std::uint16_t>(n);
  ok_ = n == fast_size ? make_male_cos(window_size) != 0 : make_cos(window_size) != 0;
}

block_dct::~block_dct() {
  free_cos(static_cast<std::uint16_t>(n_));
  free_male_cos();
}

void block_dct::forward(const fixed* in, fixed* out, std::size_t blocks) const {
  fixed copy[fast_size];
  for (std::size_t b = 0; b < blocks; ++b, in += n_, out += n_) {
    for (int i = 0; i < n_; ++i) copy[i] = in[i];
    n_ == fast_size ? fast_dct256(copy, out) : direct_dct(copy, out);
  }
}

void block_dct::inverse(fixed* in, fixed* out, std::size_t blocks) const {
  fixed spare[fast_size + 2];
  for (std::size_t b = 0; b < blocks; ++b, in += n_, out += n_) {
    n_ == fast_size ? fast_idct256(in, spare) : direct_idct(in, spare);
    for (int i = 0; i < n_; ++i) out[i] = spare[i];
  }
}

}  // namespace zovik
