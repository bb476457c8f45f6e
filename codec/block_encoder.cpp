#include "codec/block_encoder.h"

#include "coding/block_coding.h"

namespace zovik {

block_encoder::block_encoder(std::uint16_t n, simd_path path)
    : n_(n), transform_(n, path), loops_(&loop_kernels_for(path)) {}

void block_encoder::encode(const std::uint8_t* samples, std::size_t count, bit_writer& out,
                           progress_listener& progress) {
  const std::size_t blocks = (count + n_ - 1) / n_;
  loops_->signal_from_samples(samples, count, signal_.data());
  for (std::size_t i = count; i < blocks * n_; ++i) signal_[i] = fixed(0);
  transform_.forward(signal_.data(), coefficients_.data(), blocks);

  std::int16_t values[max_window_size];
  for (std::size_t b = 0; b < blocks; ++b) {
    const fixed* block = coefficients_.data() + b * n_;
    loops_->quantise_row(block, reconstruction_.data(), values, n_);
    encode_block(out, values, n_);
    samples_coded_ += n_;
    progress.advanced(samples_coded_);
  }
}

}  // namespace zovik
