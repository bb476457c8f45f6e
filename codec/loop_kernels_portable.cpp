// The loop kernels for any processor, in the build's own instruction set:
// eight values a step, two 128-bit vectors of 32-bit values (SSE2,
// WebAssembly's simd128, NEON), which the compilers split into their
// 128-bit instructions. Eight rather than four: narrowing eight 32-bit
// values to bytes fills the 16-bit and byte packs of those instruction sets
// twice as well, for about half the instructions per value (sixteen would
// leave GCC moving the bytes one by one).

// Without 256-bit registers GCC warns that such vectors passed by value
// travel otherwise than with them. Everything here has internal linkage
// (loop_lanes.h), so no call crosses from code of one kind to the other.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstddef>

namespace zovik {
namespace {
constexpr std::size_t loop_lanes = 8;
}  // namespace
}  // namespace zovik

#include "codec/loop_lanes.h"

namespace zovik::detail {

constinit const loop_kernels portable_loop_kernels = lane_loop_kernels;

}  // namespace zovik::detail
