#include "transform/table_memory.h"

#include <cstdlib>

namespace zovik {

namespace {

class heap_memory final : public table_memory {
 public:
  void* allocate(std::size_t bytes) override { return std::calloc(bytes, 1); }
  void release(void* block) override { std::free(block); }
};

}  // namespace

table_memory& heap_table_memory() {
  static heap_memory heap;
  return heap;
}

}  // namespace zovik
