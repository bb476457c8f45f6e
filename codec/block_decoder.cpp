/*
 * Turns coded rows of quantised differences into 8-bit samples. The serial half reads rows in
 * stream order and counts their samples, adding them to the running coefficients at once in
 * read_batch or later through carry after read_rows. render_batch then inverts the coefficients
 * without touching that state. One row is held ahead in row_ between calls, and pad fills up what
 * the stream left short of the declared count.
 */
#include "codec/block_decoder.h"

#include <algorithm>

#include "codec/sample_mapping.h"
#include "coding/block_coding.h"

namespace zovik {

block_decoder::block_decoder(std::uint16_t n, std::uint32_t sample_count, simd_path path)
    : n_(n), sample_count_(sample_count), transform_(n, path), loops_(&loop_kernels_for(path)) {}

void block_decoder::read_row(bit_reader& in) { decode_block(in, row_.data(), n_); }

bool block_decoder::decode(bit_reader& in, byte_sink& out, progress_listener& progress) {
  std::size_t kept = 0;
  const std::size_t blocks = read_batch(in, progress, coefficients_.data(), kept);
  if (blocks == 0) return false;
  std::uint8_t samples[batch_values];
  render_batch(coefficients_.data(), blocks, kept, signal_.data(), samples);
  out.write(samples, kept);
  // Already false when the row read ahead ran past the end, so the last batch is written by the
  // same call that reports the end.
  return !in.past_end();
}

template <typename Take, typename Ahead>
std::size_t block_decoder::read_rows_into(bit_reader& in, progress_listener& progress, std::size_t& kept,
                                          Take take, Ahead ahead) {
  // Rows are read one block ahead: the row whose reading ran past the end of
  // the stream (or up to a failed read) is the one that is dropped.
  if (!started_) {
    read_row(in);
    started_ = true;
  }
  std::size_t blocks = 0;
  while (blocks < batch_blocks && !in.past_end()) {
    progress.advanced(written_);
    // The cosine table is first needed by the first block.
    if (!ok()) {
      failed_ = true;
      return 0;
    }
    take(blocks);
    // Must come after take: in read_batch this overwrites the very row_ that take has just added
    // up.
    decode_block(in, ahead(blocks), n_);
    // written_ never passes sample_count_, so this cannot wrap. With 1000 samples declared and n_
    // 256, blocks keep 256, 256, 256 and 232; later ones keep 0 but still count as blocks.
    const std::uint32_t room = sample_count_ - written_;
    const std::uint16_t length = room < n_ ? static_cast<std::uint16_t>(room) : n_;
    written_ += length;
    kept += length;
    ++blocks;
  }
  blocks_decoded_ += blocks;
  return blocks;
}

std::size_t block_decoder::read_batch(bit_reader& in, progress_listener& progress, fixed* coefficients,
                                      std::size_t& kept) {
  return read_rows_into(
      in, progress, kept,
      [&](std::size_t block) {
        // Each block needs its own snapshot, as its coefficients are the sum of all rows so far
        // and running_ moves on with the next row.
        loops_->accumulate_row(running_.data(), row_.data(), coefficients + block * n_, n_);
      },
      [&](std::size_t) { return row_.data(); });
}

std::size_t block_decoder::read_rows(bit_reader& in, progress_listener& progress, std::int16_t* rows,
                                     std::size_t& kept) {
  // Each row is read straight to its place; only the first, read ahead by
  // the call before, comes from row_.
  return read_rows_into(
      in, progress, kept,
      [&](std::size_t block) {
        if (block == 0) std::copy_n(row_.data(), n_, rows);
      },
      [&](std::size_t block) { return block + 1 < batch_blocks ? rows + (block + 1) * n_ : row_.data(); });
}

void block_decoder::carry(const fixed* totals, fixed* before) {
  // Copied before the addition, because the caller's rows build on the coefficients as they stood
  // ahead of them.
  std::copy_n(running_.data(), n_, before);
  for (std::size_t i = 0; i < n_; ++i) running_[i] += totals[i];
}

void block_decoder::render_batch(const fixed* coefficients, std::size_t blocks, std::size_t kept, fixed* signal,
                                 std::uint8_t* samples) const {
  transform_.inverse(coefficients, signal, blocks);
  loops_->samples_from_signal(signal, kept, samples);
}

void block_decoder::pad(byte_sink& out) {
  std::uint8_t silence[4096];
  std::fill(std::begin(silence), std::end(silence), static_cast<std::uint8_t>(sample_offset));
  // Goes out in pieces of at most 4096: 10000 missing samples become 4096, 4096 and 1808.
  for (std::uint32_t left = sample_count_ - written_; left > 0;) {
    const std::uint32_t piece = left < sizeof silence ? left : static_cast<std::uint32_t>(sizeof silence);
    out.write(silence, piece);
    left -= piece;
  }
  written_ = sample_count_;
}

}  // namespace zovik
