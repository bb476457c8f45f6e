// The processor paths of the batched transforms.
//
// Every path computes the same values, bit for bit; they differ in how many
// blocks they carry at once and in the instructions they need. The
// transforms take the widest path this processor runs unless told
// otherwise, which lets the tests run each path against the others.
#pragma once

#include <cstdint>

namespace zovik {

enum class simd_path : std::uint8_t {
  portable,  // plain C++ for any processor; the only path of a 32-bit build
  avx2,      // x86-64 with AVX2: 256-bit vectors
  avx512,    // x86-64 with AVX-512 F and BW: 512-bit vectors
};

inline constexpr simd_path all_simd_paths[] = {simd_path::portable, simd_path::avx2, simd_path::avx512};

// True when this build holds the path's kernels and this processor (and its
// operating system) can run them. The portable path always runs.
bool runs_here(simd_path path);

// The widest path that runs here.
simd_path widest_simd_path();

// `path` if it runs here, otherwise the widest path that does.
simd_path usable_simd_path(simd_path path);

// "portable", "avx2" or "avx512".
const char* name_of(simd_path path);

// The path that `setting` names by name_of, if it runs here; otherwise (no
// setting, an empty one, an unknown name or a path that does not run here)
// the widest path that does.
simd_path simd_path_for_setting(const char* setting);

// The environment variable that may name the codec's path, to force a
// narrower one (ZOVIK_SIMD=portable) for comparison or on suspicion.
inline constexpr const char* simd_setting_variable = "ZOVIK_SIMD";

// The path the codec takes: simd_path_for_setting of the variable above.
// The variable is read by each call, that is whenever an encoder or decoder
// is made; bytes never depend on the path it takes.
simd_path preferred_simd_path();

}  // namespace zovik
