// What the encoder and the decoder report. They print nothing themselves:
// the programs turn each outcome into their own texts.
#pragma once

#include <cstdint>

namespace zovik {

enum class codec_status : std::uint8_t {
  ok,
  bad_wave_header,      // the input is no WAVE file the encoder reads
  no_memory_syg,        // a block buffer could not be had
  no_memory_wdct,
  no_memory_wdct1,
  no_memory_wyjdct,
  no_memory_wejdct,
  header_write_failed,  // the stream header did not reach the output
  transform_failed,     // a cosine table could not be built
  header_read_failed,   // fewer than 18 bytes of .zk7 header
  not_zk7,              // the header's magic is wrong
  window_too_large,     // the header's window size is above 256
};

// Follows a run's sample count. `started` comes once the output has its
// header, `advanced` after every block with the samples counted so far, and
// `finished` with the final count.
class progress_listener {
 public:
  virtual ~progress_listener() = default;
  virtual void started(std::uint16_t window_size) = 0;
  virtual void advanced(std::uint32_t count) = 0;
  virtual void finished(std::uint32_t count) = 0;
};

// For callers that show no progress.
class no_progress final : public progress_listener {
 public:
  void started(std::uint16_t) override {}
  void advanced(std::uint32_t) override {}
  void finished(std::uint32_t) override {}
};

}  // namespace zovik
