// What the encoder and the decoder report. They print nothing themselves:
// the programs turn each outcome into their own texts.
#pragma once

#include <cstdint>

namespace zovik {

enum class codec_status : std::uint8_t {
  ok,
  bad_wave_header,      // the input is no WAVE file the encoder reads
  no_memory,            // the coder's own state could not be had
  header_write_failed,  // the stream header did not reach the output
  no_memory_cos,        // the direct transform's cosine table could not be had
  header_read_failed,   // fewer than 18 bytes of .zk7 header
  not_zk7,              // the header's magic is wrong
  window_too_large,     // the header's window size is above 256
  empty_window,         // the header's window size is 0: blocks of nothing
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
