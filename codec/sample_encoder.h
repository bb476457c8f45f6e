// A .zk7 stream written by the historical encoder from 8-bit samples handed
// over in pieces of any size: the header first, then the blocks as whole
// batches fill, the last one completed with silence. The whole-file encoder
// is a loop over this one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/block_encoder.h"
#include "codec/codec_status.h"
#include "codec/pipelined_encoder.h"
#include "codec/stream_encoder.h"
#include "codec/stream_header.h"
#include "common/byte_stream.h"
#include "common/window.h"
#include "coding/bit_writer.h"

namespace zovik {

class sample_encoder final : public stream_encoder {
 public:
  // Rate as stored (16 bits), n from 1 to 256. `progress`, when not null,
  // hears the count of samples coded after every block. Writes nothing yet.
  sample_encoder(std::uint16_t sample_rate, std::uint16_t n, std::uint32_t declared_samples, byte_sink& out,
                 progress_listener* progress = nullptr);

  bool ok() const override { return coder_.ok(); }
  // Writes the header with the declared length.
  bool start() override;
  // Whole batches of blocks go out as they fill.
  void feed(const std::uint8_t* samples, std::size_t count) override;
  bool finish() override;
  // Blocks already fed but still on their way go out first.
  void set_threads(unsigned threads) override;

  bool failed() const override { return writer_.failed() || header_failed_; }
  bool out_of_memory() const override { return false; }
  std::uint64_t samples_fed() const override { return fed_; }
  // Samples coded so far in whole blocks, wrapping at 2^32.
  std::uint32_t samples_coded() const { return coder_.samples_coded(); }

 private:
  stream_header declared_header() const override { return header_; }
  void code(const std::uint8_t* samples, std::size_t count);
  progress_listener& listener() { return progress_ ? *progress_ : quiet_; }

  stream_header header_;
  byte_sink& out_;
  progress_listener* progress_;
  no_progress quiet_;
  bit_writer writer_;
  pipelined_encoder coder_;
  std::uint64_t fed_ = 0;
  std::size_t held_ = 0;
  bool header_failed_ = false;
  std::uint8_t batch_[block_encoder::batch_blocks * max_window_size];
};

}  // namespace zovik
