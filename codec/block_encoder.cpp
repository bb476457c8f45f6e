/*
 * Codes samples in three steps, which encode runs in turn for one batch. Transforming and writing
 * tokens leave the encoder's state alone; quantising changes the reconstruction and the sample
 * count, so it must follow the order of the samples.
 */
#include "codec/block_encoder.h"

#include "coding/block_coding.h"

namespace zovik {

block_encoder::block_encoder(std::uint16_t n, simd_path path)
    : n_(n), transform_(n, path), loops_(&loop_kernels_for(path)) {}

void block_encoder::encode(const std::uint8_t* samples, std::size_t count, bit_writer& out,
                           progress_listener& progress) {
  const std::size_t blocks = transform_samples(samples, count, signal_.data(), coefficients_.data());
  std::int16_t values[max_window_size];
  for (std::size_t b = 0; b < blocks; ++b) {
    quantise_blocks(coefficients_.data() + b * n_, 1, values);
    encode_block(out, values, n_);
    progress.advanced(samples_coded_);
  }
}

std::size_t block_encoder::transform_samples(const std::uint8_t* samples, std::size_t count, fixed* signal,
                                             fixed* coefficients) const {
  // Rounds up to whole blocks: 600 samples with n_ 256 make 3 blocks, whose last 168 values are
  // zeroed below.
  const std::size_t blocks = (count + n_ - 1) / n_;
  loops_->signal_from_samples(samples, count, signal);
  for (std::size_t i = count; i < blocks * n_; ++i) signal[i] = fixed(0);
  transform_.forward(signal, coefficients, blocks);
  return blocks;
}

void block_encoder::quantise_blocks(const fixed* coefficients, std::size_t blocks, std::int16_t* values) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const fixed* block = coefficients + b * n_;
    std::int16_t* row = values + b * n_;
    // Works against the coefficients the decoder will hold, not the exact earlier ones, so
    // rounding errors do not add up from block to block.
    loops_->quantise_row(block, reconstruction_.data(), row, n_);
    samples_coded_ += n_;
  }
}

void block_encoder::code_rows(const std::int16_t* values, std::size_t blocks, bit_writer& out) const {
  for (std::size_t b = 0; b < blocks; ++b) encode_block(out, values + b * n_, n_);
}

}  // namespace zovik
