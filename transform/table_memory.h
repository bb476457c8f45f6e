// Where the transforms' tables get their memory.
//
// The direct transforms allocate their cosine table when they are made, from
// the table_memory they are given: the heap unless a caller (a test, say)
// passes one that counts or fails. The operations are const so that the
// heap's table_memory can be a constant: the core keeps no writable object.
#pragma once

#include <cstddef>

namespace zovik {

class table_memory {
 public:
  // `bytes` zero-filled bytes, or null when there is no memory. Callers
  // never ask for zero bytes.
  virtual void* allocate(std::size_t bytes) const = 0;
  // Releases a block from allocate.
  virtual void release(void* block) const = 0;

 protected:
  ~table_memory() = default;
};

// std::calloc and std::free. It holds no state.
const table_memory& heap_table_memory();

}  // namespace zovik
