// The projection for x86-64 processors with AVX-512 F and BW (this file is
// compiled for them): sixteen sums a step.
#include "codec/projection_kernels.h"
#include "codec/projection_lanes.h"

namespace zovik::detail {

constinit const projection_kernel avx512_projection = project_columns;

}  // namespace zovik::detail
