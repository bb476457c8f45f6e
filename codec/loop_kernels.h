// The codec's loops outside the transforms, one set per processor path:
// mapping samples to fixed values and back, quantising a row of
// coefficients and adding a row of quantised changes to the running
// coefficients.
//
// Every set computes exactly what the scalar definitions of
// sample_mapping.h and quantise.h compute, value for value; the sets differ
// only in how many values one step carries and in the instructions they
// need. Each is written once in loop_lanes.h and compiled by its own file:
// loop_kernels_portable.cpp for any processor (the compiler's generic
// vectors, which also serve WebAssembly's simd128), loop_kernels_avx2.cpp
// and loop_kernels_avx512.cpp for x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/fixed.h"
#include "transform/simd_path.h"

namespace zovik {

struct loop_kernels {
  // out[i] = sample_to_fixed(samples[i]) for i < count.
  void (*signal_from_samples)(const std::uint8_t* samples, std::size_t count, fixed* out);
  // values[i] = quantise(coefficients[i], reconstruction[i]) for i < n, in
  // place on the reconstruction.
  void (*quantise_row)(const fixed* coefficients, fixed* reconstruction, std::int16_t* values, std::size_t n);
  // running[i] += dequantised_step(row[i]) (wrapping), then copy[i] =
  // running[i], for i < n.
  void (*accumulate_row)(fixed* running, const std::int16_t* row, fixed* copy, std::size_t n);
  // samples[i] = fixed_to_sample(signal[i]) for i < count.
  void (*samples_from_signal)(const fixed* signal, std::size_t count, std::uint8_t* samples);
};

namespace detail {
extern const loop_kernels portable_loop_kernels;
// Only in builds for x86-64; used only where runs_here says so.
extern const loop_kernels avx2_loop_kernels;
extern const loop_kernels avx512_loop_kernels;
}  // namespace detail

// The set of `path` if it runs here, otherwise that of the widest path that does.
const loop_kernels& loop_kernels_for(simd_path path);

}  // namespace zovik
