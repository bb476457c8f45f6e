// What the decoder makes of a block's running coefficients: exactly, to the
// bit, by the decoder's own transform and sample conversion; and ideally, as
// the real-valued inverse those approximate. An encoder that chooses values
// by their effect on the decoded samples weighs them with the ideal inverse
// and checks them with the exact one.
#pragma once

#include <cstdint>
#include <memory>

#include "transform/block_dct.h"
#include "transform/fixed.h"

namespace zovik {

class decoder_model {
 public:
  // For blocks of n coefficients (1..256), transformed on `path` (every
  // path gives the same values). Test ok() before use.
  explicit decoder_model(std::uint16_t n, simd_path path = widest_simd_path());

  bool ok() const { return basis_ != nullptr && columns_ != nullptr && transform_.ok(); }
  std::uint16_t size() const { return n_; }
  simd_path path() const { return path_; }
  bool is_fast() const { return transform_.is_fast(); }

  // The values the decoder's inverse gives for `running` (n values, which
  // it leaves as they were), before they become 8-bit samples.
  void inverse(const fixed* running, fixed* values) const { transform_.inverse(running, values); }
  // The same for `blocks` contiguous blocks at once.
  void inverse_batch(const fixed* running, fixed* values, std::size_t blocks) const {
    transform_.inverse(running, values, blocks);
  }

  // Ideal inverse: one quantiser step (8 raw units) of coefficient i moves
  // sample k by basis(i)[k] 8-bit steps. The rows are orthogonal; weight(i)
  // is the squared length of row i, so that the squared sample error of
  // any set of coefficient errors is the weighted sum of their squares.
  const float* basis(int i) const { return basis_.get() + static_cast<std::size_t>(i) * n_; }
  float weight(int i) const { return weights_[i]; }
  // The same values by sample: column(k)[i] = basis(i)[k].
  const float* column(int k) const { return columns_.get() + static_cast<std::size_t>(k) * n_; }

 private:
  void fill_row(int i, const double* cosines, std::size_t period);

  std::uint16_t n_;
  simd_path path_;
  block_dct transform_;
  std::unique_ptr<float[]> basis_;
  std::unique_ptr<float[]> columns_;
  float weights_[256] = {};
};

}  // namespace zovik
