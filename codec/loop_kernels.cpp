/*
 * Maps a processor path to one of the constant kernel tables.
 */
#include "codec/loop_kernels.h"

namespace zovik {

const loop_kernels& loop_kernels_for(simd_path path) {
  // Must come before the comparisons: instructions the processor lacks would fault.
  path = usable_simd_path(path);
#if defined(ZOVIK_X86_KERNELS)
  if (path == simd_path::avx512) return detail::avx512_loop_kernels;
  if (path == simd_path::avx2) return detail::avx2_loop_kernels;
#endif
  return detail::portable_loop_kernels;
}

}  // namespace zovik
