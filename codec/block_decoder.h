// The decoding state of one .zk7 stream being read: its window size, its
// transform and the running coefficients. Rows of quantised differences come
// in from a bit reader, a batch at a time, and go out as 8-bit samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/codec_status.h"
#include "codec/loop_kernels.h"
#include "coding/bit_reader.h"
#include "common/byte_stream.h"
#include "common/window.h"
#include "transform/block_dct.h"
#include "transform/fixed.h"
#include "transform/transform_batch.h"

namespace zovik {

class block_decoder {
 public:
  // Blocks transformed together: enough to fill every lane of the widest
  // transform path.
  static constexpr std::size_t batch_blocks = transform_batch;
  static constexpr std::size_t batch_values = batch_blocks * max_window_size;

  // n from 1 to 256; `sample_count` is the number of samples the stream
  // declares, which is where the output is cut. `path` chooses the
  // transform's and the loops' kernels, which all give the same samples.
  block_decoder(std::uint16_t n, std::uint32_t sample_count, simd_path path = preferred_simd_path());

  // False when the transform's table could not be had: nothing may be decoded.
  bool ok() const { return transform_.ok(); }
  std::uint16_t window_size() const { return n_; }

  // Decodes up to a batch of blocks from `in` and writes their samples to
  // `out`, up to the declared count, telling `progress` the samples written
  // before each block. Returns false, having written what the batch held,
  // once the stream has ended: the row whose reading ran past the last byte
  // is never used.
  bool decode(bit_reader& in, byte_sink& out, progress_listener& progress);

  // True when decode stopped because the transform's table was missing.
  bool failed() const { return failed_; }

  // The two halves of decode, for a caller that runs the second one of
  // several batches at once on other threads.
  //
  // The serial half: reads up to a batch of rows, adds each to the running
  // coefficients and keeps a copy of them per block in `coefficients`, and
  // adds to `kept` the blocks' samples within the declared count (which
  // count as written from here on: the blocks past it keep none, so the
  // samples kept are always the first ones). Returns the blocks taken; 0
  // once the stream has ended or the transform's table was missing
  // (failed() then tells).
  std::size_t read_batch(bit_reader& in, progress_listener& progress, fixed* coefficients, std::size_t& kept);
  // The serial half reduced to the parse, for a caller that adds the rows
  // up on other threads: as read_batch, but the rows themselves go to
  // `rows` (n values each) and the running coefficients stay as they are
  // until carry() brings them past these rows.
  std::size_t read_rows(bit_reader& in, progress_listener& progress, std::int16_t* rows, std::size_t& kept);
  // Gives the running coefficients in `before` (n values) and adds to them
  // `totals`, the sum of the steps of the rows read since they were last
  // brought up to date, in the order those rows were read.
  void carry(const fixed* totals, fixed* before);
  const loop_kernels& loops() const { return *loops_; }

  // The independent half: the inverse transform of the blocks' coefficients
  // into `signal`, and the first `kept` of their samples into `samples`.
  // Changes nothing in the decoder.
  void render_batch(const fixed* coefficients, std::size_t blocks, std::size_t kept, fixed* signal,
                    std::uint8_t* samples) const;

  // Samples of the blocks read so far: those written so far, once every
  // batch read has been rendered and written.
  std::uint32_t samples_written() const { return written_; }
  // Blocks the stream held in whole so far, those beyond the declared count
  // included.
  std::uint64_t blocks_decoded() const { return blocks_decoded_; }

  // Completes the output with silence up to the declared count.
  void pad(byte_sink& out);

 private:
  void read_row(bit_reader& in);
  // Reads up to a batch of rows, giving each block's index to `take` once
  // its row is read; `ahead(b)` is where the row after block b is read to,
  // row_ for the last block of a batch.
  template <typename Take, typename Ahead>
  std::size_t read_rows_into(bit_reader& in, progress_listener& progress, std::size_t& kept, Take take,
                             Ahead ahead);

  std::uint16_t n_;
  std::uint32_t sample_count_;
  std::uint32_t written_ = 0;
  std::uint64_t blocks_decoded_ = 0;
  bool started_ = false;
  bool failed_ = false;
  block_dct transform_;
  const loop_kernels* loops_;
  std::array<std::int16_t, max_window_size> row_;        // the row read ahead
  std::array<fixed, max_window_size> running_{};          // the running coefficients
  // A snapshot of the running coefficients per block of the batch, and the
  // samples of their inverse.
  std::array<fixed, batch_values> coefficients_;
  std::array<fixed, batch_values> signal_;
};

}  // namespace zovik
