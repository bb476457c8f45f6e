#include "transform/direct_dct.h"

#include <limits>

#include "transform/kernels.h"
#include "transform/transform_batch.h"

namespace zovik {

constinit const fixed fixed_two = fixed(2.0);

namespace {

constexpr std::size_t largest_stride = direct_cos_table::largest_size;

bool fits_16_bits(fixed v) {
  return v.raw >= std::numeric_limits<std::int16_t>::min() && v.raw <= std::numeric_limits<std::int16_t>::max();
}

bool all_fit_16_bits(const fixed* v, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!fits_16_bits(v[i])) return false;
  return true;
}

// Copies `blocks` blocks of n values into rows of `stride` entries, padded
// with zeros, each value as a T.
template <typename T>
void stage(const fixed* in, std::size_t n, std::size_t blocks, std::size_t stride, T* staged) {
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t k = 0; k < n; ++k) staged[b * stride + k] = static_cast<T>(in[b * n + k].raw);
    for (std::size_t k = n; k < stride; ++k) staged[b * stride + k] = 0;
  }
}

}  // namespace

direct_dct_pair::direct_dct_pair(int n, simd_path path, table_memory& memory)
    : table_(n, memory), path_(usable_simd_path(path)), kernels_(&detail::kernels_for(path_)) {}

// Samples as the encoder makes them, and most coefficients, fit in 16 bits:
// such a batch takes the 16-bit sums, any other the 32-bit ones. Both give
// the same values.
void direct_dct_pair::sums(const std::int16_t* copy, const fixed* in, fixed* out, std::size_t blocks) const {
  const std::size_t n = std::size_t(size());
  for (std::size_t done = 0; done < blocks;) {
    const std::size_t count = blocks - done < transform_batch ? blocks - done : transform_batch;
    const fixed* const batch = in + done * n;
    if (all_fit_16_bits(batch, count * n)) {
      sums_16(copy, batch, out + done * n, count);
    } else {
      sums_32(copy, batch, out + done * n, count);
    }
    done += count;
  }
}

void direct_dct_pair::sums_16(const std::int16_t* copy, const fixed* in, fixed* out, std::size_t blocks) const {
  std::int16_t staged[transform_batch * largest_stride];
  const std::size_t n = std::size_t(size()), stride = table_.stride();
  stage(in, n, blocks, stride, staged);
  kernels_->sums_16(copy, n, stride, staged, blocks, out);
}

void direct_dct_pair::sums_32(const std::int16_t* copy, const fixed* in, fixed* out, std::size_t blocks) const {
  std::int32_t staged[transform_batch * largest_stride];
  const std::size_t n = std::size_t(size()), stride = table_.stride();
  stage(in, n, blocks, stride, staged);
  kernels_->sums_32(copy, n, stride, staged, blocks, out);
}

// X[i] = (fixed_two * S_i) / fixed(N), S_i the sum down column i; the first
// coefficient carries weight 1/N rather than 2/N.
void direct_dct_pair::forward(const fixed* in, fixed* out, std::size_t blocks) const {
  if (!ok()) return;
  sums(table_.columns16(), in, out, blocks);
  const std::size_t n = std::size_t(size());
  const fixed block_size(static_cast<std::int32_t>(n));
  for (std::size_t b = 0; b < blocks; ++b) {
    fixed* const X = out + b * n;
    for (std::size_t i = 0; i < n; ++i) X[i] = (fixed_two * X[i]) / block_size;
    X[0] = X[0] / fixed_two;
  }
}

// x[k] = the sum along row k. A zero coefficient adds floor(0) = 0, so the
// sums need not skip them.
void direct_dct_pair::inverse(const fixed* in, fixed* out, std::size_t blocks) const {
  if (!ok()) return;
  sums(table_.rows16(), in, out, blocks);
}

}  // namespace zovik
