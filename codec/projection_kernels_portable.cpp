// The projection for any processor, in the build's own instruction set.
#include "codec/projection_kernels.h"
#include "codec/projection_lanes.h"

namespace zovik::detail {

constinit const projection_kernel portable_projection = project_columns;

}  // namespace zovik::detail
