#include "codec/block_encoder.h"

#include "codec/quantise.h"
#include "codec/sample_mapping.h"
#include "coding/block_coding.h"

namespace zovik {

block_encoder::block_encoder(std::uint16_t n) : n_(n), transform_(n) {}

void block_encoder::encode(const std::uint8_t* samples, std::size_t count, bit_writer& out,
                           progress_listener& progress) {
  const std::size_t blocks = (count + n_ - 1) / n_;
  for (std::size_t i = 0; i < count; ++i) signal_[i] = sample_to_fixed(samples[i]);
  for (std::size_t i = count; i < blocks * n_; ++i) signal_[i] = fixed(0);
  transform_.forward(signal_.data(), coefficients_.data(), blocks);

  std::int16_t values[max_window_size];
  for (std::size_t b = 0; b < blocks; ++b) {
    const fixed* block = coefficients_.data() + b * n_;
    for (std::uint16_t i = 0; i < n_; ++i) values[i] = quantise(block[i], reconstruction_[i]);
    encode_block(out, values, n_);
    samples_coded_ += n_;
    progress.advanced(samples_coded_);
  }
}

}  // namespace zovik
