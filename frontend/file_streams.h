// The programs' open files as byte sources and sinks. Every call goes
// straight through to the stream: nothing is buffered or retried here and
// the stream's error indicator is never cleared, so the programs still learn
// of a failed read or write from ferror on the FILE itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "common/byte_stream.h"

namespace zovik {

class file_source final : public byte_source {
 public:
  explicit file_source(std::FILE* stream) : stream_(stream) {}

  std::size_t read(std::uint8_t* into, std::size_t count) override { return std::fread(into, 1, count, stream_); }
  bool failed() const override { return std::ferror(stream_) != 0; }

  // Through off_t rather than long, which is 32 bits wide in the 32-bit
  // build (built with 64-bit offsets) and would not reach beyond 2 GiB.
  bool seek(std::uint64_t position) override {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return fseeko(stream_, static_cast<off_t>(position), SEEK_SET) == 0;
  }
  bool tell(std::uint64_t& position) const override {
    const off_t at = ftello(stream_);
    if (at < 0) return false;  // a pipe or a device without positions
    position = static_cast<std::uint64_t>(at);
    return true;
  }

 private:
  std::FILE* stream_;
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
