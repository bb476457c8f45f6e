// The loop kernels for x86-64 processors with AVX-512 F and BW (this file is
// compiled for them): sixteen values a step, one 512-bit vector of
// 32-bit values.
#include <cstddef>

namespace zovik {
namespace {
constexpr std::size_t loop_lanes = 16;
}  // namespace
}  // namespace zovik

#include "codec/loop_lanes.h"

namespace zovik::detail {

constinit const loop_kernels avx512_loop_kernels = lane_loop_kernels;

}  // namespace zovik::detail
