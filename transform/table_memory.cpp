#include "transform/table_memory.h"

#include <cstdlib>

namespace zovik::detail {

namespace {
// Wrappers, since the standard library functions themselves may not have
// their address taken.
void* heap_calloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void heap_free(void* block) { std::free(block); }
}  // namespace

table_allocator table_memory = {&heap_calloc, &heap_free};

void* zeroed_table(std::size_t count, std::size_t size) {
  if (count == 0 || size == 0) return nullptr;
  return table_memory.allocate(count, size);
}

void release_table(void* block) {
  if (block != nullptr) table_memory.release(block);
}

}  // namespace zovik::detail
