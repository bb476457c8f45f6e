/*
 * Maps a processor path to its projection kernel.
 */
#include "codec/projection_kernels.h"

namespace zovik {

projection_kernel projection_for(simd_path path) {
  path = usable_simd_path(path);
#if defined(ZOVIK_X86_KERNELS)
  if (path == simd_path::avx512) return detail::avx512_projection;
  if (path == simd_path::avx2) return detail::avx2_projection;
#endif
  // Also serves every path in builds without ZOVIK_X86_KERNELS.
  return detail::portable_projection;
}

}  // namespace zovik
