// The programs' output sink: file_sink, with the output handed to the disk
// as it grows when the run replaces a file (see safe_output::start_writeback).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_stream.h"
#include "files/safe_output.h"
#include "frontend/file_streams.h"

namespace zovik {

class writeback_sink final : public byte_sink {
 public:
  explicit writeback_sink(files::safe_output& output) : output_(output), sink_(output.stream()) {}

  bool write(const std::uint8_t* from, std::size_t count) override {
    const bool written = sink_.write(from, count);
    since_writeback_ += count;
    if (since_writeback_ >= writeback_step) {
      output_.start_writeback();
      since_writeback_ = 0;
    }
    return written;
  }

 private:
  // Bytes written between two starts of writeback.
  static constexpr std::size_t writeback_step = std::size_t{1} << 20;

  files::safe_output& output_;
  file_sink sink_;
  std::size_t since_writeback_ = 0;
};

}  // namespace zovik
