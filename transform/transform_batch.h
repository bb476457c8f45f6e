// How many blocks to hand the batched transforms at once.
#pragma once

#include <cstddef>

namespace zovik {

// Enough blocks to fill every lane of the widest path (sixteen lanes; the
// other paths have eight). A call may pass any number of blocks; whole
// batches run fastest, and the transforms' working memory is a few batches
// of 256 values whatever the count.
inline constexpr std::size_t transform_batch = 16;

}  // namespace zovik
