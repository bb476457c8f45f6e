// A .zk7 stream written from 8-bit samples handed over in pieces of any
// size: what every encoder of the format offers its callers, the
// historical one (sample_encoder) and the tuned one (tuned_encoder) alike,
// so that a caller holds either through one interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/stream_header.h"

namespace zovik {

class stream_encoder {
 public:
  // The length the header declares when the caller does not know it; the
  // final header then declares the samples actually fed.
  static constexpr std::uint32_t unknown_length = 0xffffffffu;

  virtual ~stream_encoder() = default;

  // False when the coder's tables could not be had: nothing may be coded.
  virtual bool ok() const = 0;
  // Writes what goes out before any sample is fed (an encoder that chooses
  // its window size first writes nothing yet); false when the sink refused it.
  virtual bool start() = 0;
  // Codes `count` more samples.
  virtual void feed(const std::uint8_t* samples, std::size_t count) = 0;
  // Codes what is held and flushes the last bits. False when a write failed.
  virtual bool finish() = 0;

  // Codes on up to `threads` threads (the caller's included) from here on;
  // the stream is the same whatever the count. An encoder with nothing to
  // share out keeps to one.
  virtual void set_threads(unsigned /*threads*/) {}

  // True once a write to the sink failed, or memory ran out.
  virtual bool failed() const = 0;
  // True when the failure was memory running out rather than a write.
  virtual bool out_of_memory() const = 0;
  virtual std::uint64_t samples_fed() const = 0;

  // The header with the length it ends up declaring: the declared one, or
  // the samples fed when there were fewer.
  stream_header final_header() const {
    stream_header header = declared_header();
    if (samples_fed() < header.sample_count) header.sample_count = static_cast<std::uint32_t>(samples_fed());
    return header;
  }

 protected:
  // The header as written at the start, with the length the caller declared.
  virtual stream_header declared_header() const = 0;
};

}  // namespace zovik
