#include "transform/table_memory.h"

#include <cstdlib>

namespace zovik {

namespace {

class heap_memory final : public table_memory {
 public:
  void* allocate(std::size_t bytes) const override { return std::calloc(bytes, 1); }
  void release(void* block) const override { std::free(block); }
};

// Constant-initialised and const: read-only memory, no guard variable.
constexpr heap_memory heap;

}  // namespace

const table_memory& heap_table_memory() { return heap; }

}  // namespace zovik
