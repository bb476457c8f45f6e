// The projection for x86-64 processors with AVX2 (this file is compiled
// with -mavx2): eight sums a step.
#include "codec/projection_kernels.h"
#include "codec/projection_lanes.h"

namespace zovik::detail {

constinit const projection_kernel avx2_projection = project_columns;

}  // namespace zovik::detail
