// How many blocks to hand the batched transforms at once.
#pragma once

#include <cstddef>

namespace zovik {

// Enough blocks to fill every lane of the widest path (32 blocks in the
// fast transforms' two vectors per entry with AVX-512; the other paths
// carry eight). A call may pass any number of blocks; whole batches run
// fastest, and the transforms' working memory is a few batches of 256
// values whatever the count.
inline constexpr std::size_t transform_batch = 32;

}  // namespace zovik
