#include "transform/direct_dct.h"

#include <cstdint>

#include "common/arith.h"

#include "transform/kernels.h"
#include "transform/transform_batch.h"

namespace zovik {

constinit const fixed fixed_two = fixed(2.0);

namespace {

constexpr std::size_t largest_stride = direct_cos_table::largest_size;

// Without an early exit, so that the loop runs as vector code: a value fits
// when raw + 2^15 (wrapping) lies in 0 .. 2^16 - 1.
bool all_fit_16_bits(const fixed* v, std::size_t count) {
  std::uint32_t outside = 0;
  for (std::size_t i = 0; i < count; ++i) outside |= (static_cast<std::uint32_t>(v[i].raw) + 0x8000u) >> 16;
  return outside == 0;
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

// What (fixed_two * X) / fixed(n) gives, for n from 1 to 256, without an
// integer division per value. The product's raw value is v = asr(low 32
// bits of 2048 X, 10); the quotient divides v shifted left by 10 (low 32
// bits, so a multiple of 1024) by 1024 n, which is trunc(u / n) for u = that
// shifted value over 1024: v sign-extended from its low 22 bits, so
// |u| <= 2^21. Both u and n are exact as floats, and a float quotient is the
// exact one rounded, off by at most 2^-24 of its size, 2^21 / n: less than
// 1/8n, while a quotient that is not an integer lies at least 1/n from
// every integer, and one that is, is exact. So truncating the float
// quotient gives trunc(u / n); a wider intermediate (x87) is closer still.
// (Also checked for every such u and n, with SSE and with x87 arithmetic.)
// The loop over a batch runs as vector divisions.
class two_over_n {
 public:
  explicit two_over_n(std::size_t n) : divisor_(static_cast<float>(n)) {}

  std::int32_t operator()(std::int32_t raw) const {
    const std::int32_t v = asr(wrap_mul(raw, fixed_two.raw), 10);
    const std::int32_t u = asr(wrap_shl(v, 10), 10);
    return static_cast<std::int32_t>(static_cast<float>(u) / divisor_);
  }

 private:
  float divisor_;
};

}  // namespace

direct_dct_pair::direct_dct_pair(int n, simd_path path, const table_memory& memory)
    : table_(n, memory), path_(usable_simd_path(path)), kernels_(&detail::kernels_for(path_)) {}

// The sums of each batch over one copy of the table: values in -1024 to
// 1023 (the samples as the encoder makes them, and most coefficients) take
// the narrow sums down `down`, any other batch the sums along `along`, the
// same table the other way round: 16-bit sums when its values fit in 16
// bits, 32-bit ones otherwise. All give the same values.
void direct_dct_pair::sums(const std::int16_t* down, const std::int16_t* along, const fixed* in, fixed* out,
                           std::size_t blocks) const {
  const std::size_t n = std::size_t(size()), stride = table_.stride();
  for (std::size_t done = 0; done < blocks;) {
    const std::size_t count = blocks - done < transform_batch ? blocks - done : transform_batch;
    const fixed* const batch = in + done * n;
    fixed* const batch_out = out + done * n;
    if (!kernels_->narrow_sums(down, n, stride, batch, count, batch_out)) {
      if (all_fit_16_bits(batch, count * n)) {
        sums_16(along, batch, batch_out, count);
      } else {
        sums_32(along, batch, batch_out, count);
      }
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
  sums(table_.rows16(), table_.columns16(), in, out, blocks);
  const std::size_t n = std::size_t(size());
  const two_over_n scale(n);
  for (std::size_t i = 0; i < blocks * n; ++i) out[i].raw = scale(out[i].raw);
  for (std::size_t b = 0; b < blocks; ++b) out[b * n] = out[b * n] / fixed_two;
}

// x[k] = the sum along row k. A zero coefficient adds floor(0) = 0, so the
// sums need not skip them.
void direct_dct_pair::inverse(const fixed* in, fixed* out, std::size_t blocks) const {
  if (!ok()) return;
  sums(table_.columns16(), table_.rows16(), in, out, blocks);
}

}  // namespace zovik
