#include "codec/block_decoder.h"

#include <algorithm>

#include "codec/sample_mapping.h"
#include "coding/block_coding.h"

namespace zovik {

block_decoder::block_decoder(std::uint16_t n, std::uint32_t sample_count, simd_path path)
    : n_(n), sample_count_(sample_count), transform_(n, path), loops_(&loop_kernels_for(path)) {}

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
  while (blocks < batch_blocks && !in.past_end()) {
    progress.advanced(counted);
    // The cosine table is first needed by the first block.
    if (!ok()) {
      failed_ = true;
      return false;
    }
    loops_->accumulate_row(running_.data(), row_.data(), coefficients_.data() + blocks * n_, n_);
    read_row(in);
    const std::uint32_t room = sample_count_ - counted;
    counted += room < n_ ? room : n_;
    ++blocks;
  }
  blocks_decoded_ += blocks;
  if (blocks == 0) return false;

  transform_.inverse(coefficients_.data(), signal_.data(), blocks);
  // Only the last blocks can be cut (the room left only shrinks), so the
  // samples kept are the first `kept` of the batch's, in one stretch.
  std::uint8_t samples[batch_blocks * max_window_size];
  const std::size_t kept = counted - written_;
  loops_->samples_from_signal(signal_.data(), kept, samples);
  out.write(samples, kept);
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
