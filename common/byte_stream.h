// Where the codec's bytes come from and where they go: a file, a memory
// buffer or a caller's callback, behind one small interface each. The codec
// never sees a file name or a FILE*; the programs adapt their streams to
// these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

namespace zovik {

class byte_source {
 public:
  virtual ~byte_source() = default;

  // Reads up to `count` bytes into `into` and returns how many arrived.
  // Fewer than asked means the data ended or a read failed; `failed` tells
  // the two apart. Once it returns short it may be asked again (a file that
  // grew, a callback with more), but callers treat a short read as the end.
  virtual std::size_t read(std::uint8_t* into, std::size_t count) = 0;

  // True once a read failed for a reason other than the end of the data.
  virtual bool failed() const { return false; }

  // Absolute positioning, for readers of formats that point at their own
  // offsets. Sources that cannot move (pipes, callbacks) return false.
  virtual bool seek(std::uint64_t /*position*/) { return false; }
  virtual bool tell(std::uint64_t& /*position*/) const { return false; }
};

class byte_sink {
 public:
  virtual ~byte_sink() = default;

  // Writes all `count` bytes, or returns false: a sink that failed once
  // keeps failing, and what it lost is not retried.
  virtual bool write(const std::uint8_t* from, std::size_t count) = 0;
};

// Reads until `count` bytes arrived or a read gave none, for sources that
// hand data over in pieces (pipes, callbacks). Returns how many arrived: a
// short result means the end of the data or a failed read.
inline std::size_t read_fully(byte_source& source, std::uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const std::size_t arrived = source.read(into + got, count - got);
    if (arrived == 0) break;
    got += arrived;
  }
  return got;
}

// A source over bytes the caller owns and keeps alive.
class memory_source final : public byte_source {
 public:
  memory_source(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  std::size_t read(std::uint8_t* into, std::size_t count) override {
    const std::size_t left = size_ - at_;
    const std::size_t taken = count < left ? count : left;
    for (std::size_t i = 0; i < taken; ++i) into[i] = bytes_[at_ + i];
    at_ += taken;
    return taken;
  }
  bool seek(std::uint64_t position) override {
    if (position > size_) return false;
    at_ = static_cast<std::size_t>(position);
    return true;
  }
  bool tell(std::uint64_t& position) const override {
    position = at_;
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A sink that appends to a vector of its own. Running out of memory is a
// failed write, not an exception, and the sink stays failed from then on.
class memory_sink final : public byte_sink {
 public:
  bool write(const std::uint8_t* from, std::size_t count) override {
    if (failed_) return false;
    try {
      bytes_.insert(bytes_.end(), from, from + count);
    } catch (const std::bad_alloc&) {
      failed_ = true;
    } catch (const std::length_error&) {  // beyond max_size(): out of room all the same
      failed_ = true;
    }
    return !failed_;
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // True once a write found no room.
  bool failed() const { return failed_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool failed_ = false;
};

}  // namespace zovik
