#include "transform/fast_dct.h"

#include "transform/dct256_programs.h"
#include "transform/slot_program.h"
#include "transform/kernels.h"

namespace zovik {

fast_dct_pair::fast_dct_pair(simd_path path)
    : path_(usable_simd_path(path)), kernels_(&detail::kernels_for(path_)) {}

std::size_t fast_dct_pair::lanes() const { return kernels_->lanes; }

void fast_dct_pair::run(const slot_program& program, const fixed* in, fixed* out, std::size_t blocks) const {
  for (std::size_t done = 0; done < blocks;) {
    const std::size_t count = blocks - done < kernels_->lanes ? blocks - done : kernels_->lanes;
    kernels_->run_program(program, in + done * block_size, out + done * block_size, count);
    done += count;
  }
}

void fast_dct_pair::forward(const fixed* in, fixed* out, std::size_t blocks) const {
  run(dct256_slots, in, out, blocks);
  // 2/N, raw 8 for N = 256: the product is an arithmetic shift right by 7
  // of the low 32 bits of eight times the value.
  const fixed scale(2.0 / block_size);
  for (std::size_t i = 0; i < blocks * block_size; ++i) out[i] = scale * out[i];
}

void fast_dct_pair::inverse(const fixed* in, fixed* out, std::size_t blocks) const {
  run(idct256_slots, in, out, blocks);
}

}  // namespace zovik
