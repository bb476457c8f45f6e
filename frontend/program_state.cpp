#include "frontend/program_state.h"

namespace zovik {

// 136 is the size a run falls back to when no usable size is requested.
std::uint16_t window_size = 136;

}  // namespace zovik
