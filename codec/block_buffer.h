// The per-run block buffers of the encoder and the decoder.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace zovik {

// A zero-filled array of `count` elements, released when the object goes.
// A failed allocation, or one of zero elements, leaves the buffer empty
// (false when tested).
template <typename T>
class block_buffer {
 public:
  explicit block_buffer(std::size_t count)
      : elements_(count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T)))) {}
  ~block_buffer() { std::free(elements_); }
  block_buffer(const block_buffer&) = delete;
  block_buffer& operator=(const block_buffer&) = delete;

  explicit operator bool() const { return elements_ != nullptr; }
  T* data() { return elements_; }
  T& operator[](std::size_t i) { return elements_[i]; }

 private:
  T* elements_;
};

}  // namespace zovik
