// The library's callbacks as the core's byte sources and sinks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_stream.h"
#include "zovik.h"

namespace zovik {

class callback_sink final : public byte_sink {
 public:
  callback_sink(zovik_write_fn write, void* user) : write_(write), user_(user) {}

  bool write(const std::uint8_t* from, std::size_t count) override {
    if (failed_) return false;
    if (count > 0 && write_(user_, from, count) != 0) failed_ = true;
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  zovik_write_fn write_;
  void* user_;
  bool failed_ = false;
};

// Knows its own position, so a caller need not. It moves forward only, by
// reading and dropping bytes, which is all a WAVE header asks of a pipe laid
// out in order; the caller's seek callback is never called, so a failure
// in moving is a failed read and nothing else.
class callback_source final : public byte_source {
 public:
  callback_source(zovik_read_fn read, void* user) : read_(read), user_(user) {}

  std::size_t read(std::uint8_t* into, std::size_t count) override {
    if (failed_ || count == 0) return 0;
    const long got = read_(user_, into, count);
    if (got < 0) {
      failed_ = true;
      return 0;
    }
    // A callback that claims more than it was asked for is taken at its
    // word only as far as the room it was given.
    const std::size_t taken = static_cast<unsigned long>(got) < count ? static_cast<std::size_t>(got) : count;
    position_ += taken;
    return taken;
  }
  bool failed() const override { return failed_; }

  bool seek(std::uint64_t position) override {
    std::uint8_t dropped[512];
    while (position_ < position) {
      const std::uint64_t left = position - position_;
      if (read(dropped, left < sizeof dropped ? static_cast<std::size_t>(left) : sizeof dropped) == 0) return false;
    }
    return position_ == position;
  }
  bool tell(std::uint64_t& position) const override {
    position = position_;
    return true;
  }

 private:
  zovik_read_fn read_;
  void* user_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace zovik
