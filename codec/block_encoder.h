// The coding state of one .zk7 stream being written: its window size, its
// transform and the running reconstruction the decoder will hold. Samples go
// in as plain 8-bit values, in pieces of up to a batch of blocks, and come
// out as the coded blocks on a bit writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/codec_status.h"
#include "codec/loop_kernels.h"
#include "coding/bit_writer.h"
#include "common/window.h"
#include "transform/block_dct.h"
#include "transform/fixed.h"
#include "transform/transform_batch.h"

namespace zovik {

class block_encoder {
 public:
  // Blocks transformed together: enough to fill every lane of the widest
  // transform path.
  static constexpr std::size_t batch_blocks = transform_batch;
  static constexpr std::size_t batch_values = batch_blocks * max_window_size;

  // n from 1 to 256; `path` chooses the transform's and the loops'
  // kernels, which all code the same bytes.
  explicit block_encoder(std::uint16_t n, simd_path path = preferred_simd_path());

  // False when the transform's table could not be had: nothing may be coded.
  bool ok() const { return transform_.ok(); }
  std::uint16_t window_size() const { return n_; }
  std::size_t batch_samples() const { return batch_blocks * n_; }
  // Samples coded so far in whole blocks, wrapping at 2^32.
  std::uint32_t samples_coded() const { return samples_coded_; }

  // Codes `count` samples (1 to batch_samples()) as whole blocks, the last
  // one completed with silence, and tells `progress` the running count of
  // samples coded (whole blocks, wrapping at 2^32) after each block.
  void encode(const std::uint8_t* samples, std::size_t count, bit_writer& out, progress_listener& progress);

  // The three steps of encode, for a caller that runs the first and the
  // last of several batches at once on other threads.
  //
  // Independent: maps `count` samples (as for encode) into `signal` and
  // transforms them into `coefficients`; returns the blocks made.
  std::size_t transform_samples(const std::uint8_t* samples, std::size_t count, fixed* signal,
                                fixed* coefficients) const;
  // Serial, batch after batch in the order of the samples: quantises the
  // blocks against the running reconstruction into rows of `values`, and
  // counts them as coded.
  void quantise_blocks(const fixed* coefficients, std::size_t blocks, std::int16_t* values);
  // Independent: writes the tokens of the rows.
  void code_rows(const std::int16_t* values, std::size_t blocks, bit_writer& out) const;

 private:
  std::uint16_t n_;
  block_dct transform_;
  const loop_kernels* loops_;
  std::uint32_t samples_coded_ = 0;
  std::array<fixed, max_window_size> reconstruction_{};  // the decoder's running coefficients
  std::array<fixed, batch_values> signal_;
  std::array<fixed, batch_values> coefficients_;
};

}  // namespace zovik
