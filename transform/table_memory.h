// Where the cosine tables get their memory.
//
// The tables are zero-filled heap arrays. The two functions are reached
// through one replaceable pair so that tests can make a chosen allocation fail
// and check that nothing is leaked; the program never replaces them.
#pragma once

#include <cstddef>

namespace zovik::detail {

struct table_allocator {
  void* (*allocate)(std::size_t count, std::size_t size);  // zero-filled, as std::calloc
  void (*release)(void* block);                            // as std::free
};

// std::calloc and std::free unless a test has swapped them.
extern table_allocator table_memory;

// A zero-filled array of `count` elements of `size` bytes, or null on
// failure. An allocation of zero bytes counts as failed.
void* zeroed_table(std::size_t count, std::size_t size);

// Releases a block from zeroed_table (null is fine).
void release_table(void* block);

}  // namespace zovik::detail
