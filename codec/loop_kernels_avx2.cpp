// The loop kernels for x86-64 processors with AVX2 (this file is compiled
// with -mavx2): eight values a step, one 256-bit vector of 32-bit values.
#include <cstddef>

namespace zovik {
namespace {
constexpr std::size_t loop_lanes = 8;
}  // namespace
}  // namespace zovik

#include "codec/loop_lanes.h"

namespace zovik::detail {

constinit const loop_kernels avx2_loop_kernels = lane_loop_kernels;

}  // namespace zovik::detail
