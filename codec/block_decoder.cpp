#include "codec/block_decoder.h"

#include <algorithm>

#include "codec/quantise.h"
#include "codec/sample_mapping.h"
#include "coding/block_coding.h"

namespace zovik {

block_decoder::block_decoder(std::uint16_t n, std::uint32_t sample_count)
    : n_(n), sample_count_(sample_count), transform_(n) {}

void block_decoder::read_row(bit_reader& in) { decode_block(in, row_.data(), n_); }

bool block_decoder::decode(bit_reader& in, byte_sink& out, progress_listener& progress) {
  // Rows are read one block ahead: the row whose reading ran past the end of
  // the stream (or up to a failed read) is the one that is dropped.
  if (!started_) {
    read_row(in);
    started_ = true;
  }
  std::size_t blocks = 0;
  std::uint32_t counted = written_;
  std::uint16_t lengths[batch_blocks];
  while (blocks < batch_blocks && !in.past_end()) {
    progress.advanced(counted);
    // The cosine table is first needed by the first block.
    if (!ok()) {
      failed_ = true;
      return false;
    }
    for (std::uint16_t i = 0; i < n_; ++i) running_[i].raw = wrap_add(running_[i].raw, dequantised_step(row_[i]));
    std::copy_n(running_.data(), n_, coefficients_.data() + blocks * n_);
    read_row(in);
    const std::uint32_t room = sample_count_ - counted;
    lengths[blocks] = room < n_ ? static_cast<std::uint16_t>(room) : n_;
    counted += lengths[blocks];
    ++blocks;
  }
  blocks_decoded_ += blocks;
  if (blocks == 0) return false;

  transform_.inverse(coefficients_.data(), signal_.data(), blocks);
  std::uint8_t samples[batch_blocks * max_window_size];
  std::size_t filled = 0;
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::uint16_t i = 0; i < lengths[b]; ++i) samples[filled++] = fixed_to_sample(signal_[b * n_ + i]);
  out.write(samples, filled);
  written_ = counted;
  return !in.past_end();
}

void block_decoder::pad(byte_sink& out) {
  std::uint8_t silence[4096];
  std::fill(std::begin(silence), std::end(silence), static_cast<std::uint8_t>(sample_offset));
  for (std::uint32_t left = sample_count_ - written_; left > 0;) {
    const std::uint32_t piece = left < sizeof silence ? left : static_cast<std::uint32_t>(sizeof silence);
    out.write(silence, piece);
    left -= piece;
  }
  written_ = sample_count_;
}

}  // namespace zovik
