#include "transform/simd_path.h"

#include <cstdlib>
#include <cstring>

#include "transform/kernels.h"

namespace zovik {

namespace {

// The x86-64 kernels are compiled only where the build defines this.
#if defined(ZOVIK_X86_KERNELS)
bool processor_has(simd_path path) {
  __builtin_cpu_init();
  switch (path) {
    case simd_path::portable: return true;
    case simd_path::avx2: return __builtin_cpu_supports("avx2");
    case simd_path::avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
}
#else
bool processor_has(simd_path path) { return path == simd_path::portable; }
#endif

}  // namespace

bool runs_here(simd_path path) { return processor_has(path); }

simd_path widest_simd_path() {
  if (runs_here(simd_path::avx512)) return simd_path::avx512;
  if (runs_here(simd_path::avx2)) return simd_path::avx2;
  return simd_path::portable;
}

simd_path usable_simd_path(simd_path path) { return runs_here(path) ? path : widest_simd_path(); }

const char* name_of(simd_path path) {
  switch (path) {
    case simd_path::portable: return "portable";
    case simd_path::avx2: return "avx2";
    case simd_path::avx512: return "avx512";
  }
  return "?";
}

simd_path simd_path_for_setting(const char* setting) {
  if (setting != nullptr)
    for (const simd_path path : all_simd_paths)
      if (std::strcmp(setting, name_of(path)) == 0) return usable_simd_path(path);
  return widest_simd_path();
}

simd_path preferred_simd_path() {
  // Asked afresh by every coder that is made, which costs next to nothing
  // beside its tables, and keeps the core free of state of its own.
  return simd_path_for_setting(std::getenv(simd_setting_variable));
}

namespace detail {

const transform_kernels& kernels_for(simd_path path) {
#if defined(ZOVIK_X86_KERNELS)
  if (path == simd_path::avx512) return avx512_kernels;
  if (path == simd_path::avx2) return avx2_kernels;
#endif
  static_cast<void>(path);
  return portable_kernels;
}

}  // namespace detail

}  // namespace zovik
