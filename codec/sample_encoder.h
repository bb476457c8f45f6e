// A .zk7 stream written from 8-bit samples handed over in pieces of any
// size, for callers that have samples rather than a WAVE file: the header
// first, then the blocks as they fill, the last one completed with silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/block_encoder.h"
#include "codec/stream_header.h"
#include "common/byte_stream.h"
#include "common/window.h"
#include "coding/bit_writer.h"

namespace zovik {

class sample_encoder {
 public:
  // The length the header declares when the caller does not know it; the
  // final header then declares the samples actually fed.
  static constexpr std::uint32_t unknown_length = 0xffffffffu;

  // Rate as stored (16 bits), n from 1 to 256. Writes nothing yet.
  sample_encoder(std::uint16_t sample_rate, std::uint16_t n, std::uint32_t declared_samples, byte_sink& out);

  // False when the transform's table could not be had: nothing may be coded.
  bool ok() const { return coder_.ok(); }

  // Writes the header with the declared length; false when the sink refused it.
  bool start();
  // Codes `count` more samples; whole batches of blocks go out as they fill.
  void feed(const std::uint8_t* samples, std::size_t count);
  // Codes what is held and flushes the last bits. False when a write failed.
  bool finish();

  // True once a write to the sink failed.
  bool failed() const { return writer_.failed() || header_failed_; }
  std::uint64_t samples_fed() const { return fed_; }
  // The header with the length it ends up declaring: the declared one, or
  // the samples fed when there were fewer.
  stream_header final_header() const;

 private:
  void code_held();

  stream_header header_;
  byte_sink& out_;
  bit_writer writer_;
  block_encoder coder_;
  std::uint64_t fed_ = 0;
  std::size_t held_ = 0;
  bool header_failed_ = false;
  std::uint8_t batch_[block_encoder::batch_blocks * max_window_size];
};

}  // namespace zovik
