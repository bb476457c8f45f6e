// The fast 256-point DCT pair: the stored programs of dct256_programs.h,
// resolved into value slots (slot_program.h) while compiling, run over
// several blocks at once, one block in each lane of the processor's vectors.
//
// The forward transform computes D[0] = cos(pi/4) sum x[k] and
// D[i] = sum x[k] cos((2k+1) i pi / 512), then scales by 2/256, so its first
// coefficient is sqrt(2) times that of the direct pair; the inverse is the
// transposed flowgraph without scaling. A block must therefore be inverted
// by the pair that transformed it.
//
// Blocks are contiguous runs of 256 values: block b of `in` starts at
// in + 256 b. The input is left as it was; `out` may be `in` itself, or must
// not overlap it. Both transforms are exact to the bit whatever the values
// (sums and products wrap as `fixed` arithmetic does), on every path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/fixed.h"
#include "transform/simd_path.h"

namespace zovik {

struct slot_program;

namespace detail {
struct transform_kernels;
}

class fast_dct_pair {
 public:
  static constexpr std::size_t block_size = 256;

  // Runs on `path` if it runs here, otherwise on the widest path that does.
  // Needs no memory of its own, so it cannot fail.
  explicit fast_dct_pair(simd_path path = widest_simd_path());

  simd_path path() const { return path_; }
  // Blocks carried at once; counts that are a multiple of it fill every lane.
  std::size_t lanes() const;

  void forward(const fixed* in, fixed* out, std::size_t blocks) const;
  void inverse(const fixed* in, fixed* out, std::size_t blocks) const;

  // One block.
  void forward(const fixed* in, fixed* out) const { forward(in, out, 1); }
  void inverse(const fixed* in, fixed* out) const { inverse(in, out, 1); }

 private:
  void run(const slot_program& program, const fixed* in, fixed* out, std::size_t blocks) const;

  simd_path path_;
  const detail::transform_kernels* kernels_;
};

}  // namespace zovik
