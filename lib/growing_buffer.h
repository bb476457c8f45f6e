// The buffers the one-call functions return: grown as their bytes arrive,
// by doubling up to a ceiling, so that they never hold much more room than
// their contents, and released with zovik_free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zovik {

class growing_buffer {
 public:
  // Never grows beyond `ceiling` bytes: a write that would is refused as
  // too long, which is no lack of memory.
  explicit growing_buffer(std::size_t ceiling = SIZE_MAX) : ceiling_(ceiling) {}
  growing_buffer(const growing_buffer&) = delete;
  growing_buffer& operator=(const growing_buffer&) = delete;
  ~growing_buffer() { std::free(bytes_); }

  bool append(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return true;
    // Once memory ran out the contents have a hole: nothing more is taken.
    if (out_of_memory_) return false;
    if (count > capacity_ - size_ && !grow(count)) return false;
    std::memcpy(bytes_ + size_, bytes, count);
    size_ += count;
    return true;
  }
  // True once a write was refused because the room could not be had.
  bool out_of_memory() const { return out_of_memory_; }
  std::size_t size() const { return size_; }
  // Hands the bytes over (at least one byte of room, so that even empty
  // contents give a buffer to free), or null when that byte cannot be had.
  std::uint8_t* release() {
    if (!bytes_) bytes_ = static_cast<std::uint8_t*>(std::malloc(1));
    if (!bytes_) return nullptr;
    std::uint8_t* given = bytes_;
    bytes_ = nullptr;
    size_ = capacity_ = 0;
    return given;
  }

 private:
  bool grow(std::size_t count) {
    if (count > ceiling_ - size_) return false;
    const std::size_t needed = size_ + count;
    std::size_t capacity = capacity_ ? capacity_ : initial_capacity;
    while (capacity < needed) capacity = capacity > ceiling_ / 2 ? ceiling_ : 2 * capacity;
    if (capacity > ceiling_) capacity = ceiling_;
    void* grown = std::realloc(bytes_, capacity);
    if (!grown) {
      out_of_memory_ = true;
      return false;
    }
    bytes_ = static_cast<std::uint8_t*>(grown);
    capacity_ = capacity;
    return true;
  }

  static constexpr std::size_t initial_capacity = 4096;
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t ceiling_;
  bool out_of_memory_ = false;
};

}  // namespace zovik
