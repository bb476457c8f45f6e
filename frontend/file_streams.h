// The programs' open files as byte sources and sinks.
//
// The input is read straight from its descriptor: a read hands over what the
// file, pipe or terminal has ready instead of waiting until a whole buffer is
// full, so a decoder fed slowly keeps up with its input. The output is the
// program's stdio stream, whose error indicator stays the record of every
// failed write.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "common/byte_stream.h"

namespace zovik {

class descriptor_source final : public byte_source {
 public:
  explicit descriptor_source(int fd) : fd_(fd) {}

  // Interrupted reads are retried; any other error ends the data for good.
  std::size_t read(std::uint8_t* into, std::size_t count) override;
  bool failed() const override { return failed_; }

  // Through off_t, 64 bits wide in every build, so that a 32-bit build
  // reaches beyond 2 GiB too.
  bool seek(std::uint64_t position) override;
  bool tell(std::uint64_t& position) const override;

 private:
  int fd_;
  bool failed_ = false;
};

class file_sink final : public byte_sink {
 public:
  explicit file_sink(std::FILE* stream) : stream_(stream) {}

  // The error indicator stays set once a write failed, so a sink that failed
  // keeps failing even when the stream's buffer still takes bytes.
  bool write(const std::uint8_t* from, std::size_t count) override {
    const bool whole = std::fwrite(from, 1, count, stream_) == count;
    return whole && std::ferror(stream_) == 0;
  }

 private:
  std::FILE* stream_;
};

}  // namespace zovik
