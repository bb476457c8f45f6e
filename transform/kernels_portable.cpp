// The kernels for any processor, in the build's own instruction set: eight
// lanes, which SSE2 carries as two vectors of four.
#include "transform/lane_kernels.h"

namespace zovik::detail {

constinit const transform_kernels portable_kernels = lane_kernels<8, 8>();

}  // namespace zovik::detail
