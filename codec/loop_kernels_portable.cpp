// The loop kernels for any processor, in the build's own instruction set:
// four values a step, one 128-bit vector of 32-bit values (SSE2,
// WebAssembly's simd128, NEON).
#include <cstddef>

namespace zovik {
namespace {
constexpr std::size_t loop_lanes = 4;
}  // namespace
}  // namespace zovik

#include "codec/loop_lanes.h"

namespace zovik::detail {

constinit const loop_kernels portable_loop_kernels = lane_loop_kernels;

}  // namespace zovik::detail
